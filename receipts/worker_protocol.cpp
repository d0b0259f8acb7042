/*
 * Encodes and decodes the messages between the application and its workers. WorkerMessageWriter
 * appends a one-byte kind or outcome and then little-endian fields; WorkerMessageReader consumes
 * the same fields in the same order from the front of a view; WorkerFrameReader cuts an arriving
 * byte stream into length-prefixed messages. Numbers are built byte by byte, so the bytes do not
 * depend on the host's byte order.
 */
#include "worker_protocol.h"

#include <bit>
#include <cstring>

namespace cw {

namespace {

void putNumber(std::string& out, std::uint32_t value) {
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(char((value >> shift) & 0xFF));
}

// Reads the first four bytes; callers check that there are four.
std::uint32_t getNumber(std::string_view bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | std::uint8_t(bytes[std::size_t(i)]);
    return value;
}

}  // namespace

WorkerMessageWriter& WorkerMessageWriter::number(std::uint32_t value) {
    putNumber(bytes_, value);
    return *this;
}

WorkerMessageWriter& WorkerMessageWriter::real(double value) {
    // A double goes as its 64 bits, low half first, which real() on the reader reassembles in the
    // same order.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    putNumber(bytes_, std::uint32_t(bits));
    putNumber(bytes_, std::uint32_t(bits >> 32));
    return *this;
}

WorkerMessageWriter& WorkerMessageWriter::text(std::string_view value) {
    putNumber(bytes_, std::uint32_t(value.size()));
    bytes_.append(value);
    return *this;
}

WorkerMessageWriter& WorkerMessageWriter::raw(std::string_view value) {
    bytes_.append(value);
    return *this;
}

std::string workerFrameHead(std::size_t length) {
    std::string head;
    putNumber(head, std::uint32_t(length));
    return head;
}

std::string workerFrame(std::string_view message) { return workerFrameHead(message.size()).append(message); }

std::optional<std::uint8_t> WorkerMessageReader::head() {
    if (rest_.empty()) return std::nullopt;
    const auto value = std::uint8_t(rest_.front());
    rest_.remove_prefix(1);
    return value;
}

std::optional<std::uint32_t> WorkerMessageReader::number() {
    if (rest_.size() < 4) return std::nullopt;
    const std::uint32_t value = getNumber(rest_);
    rest_.remove_prefix(4);
    return value;
}

std::optional<double> WorkerMessageReader::real() {
    const auto low = number();
    // Both halves are read before the check, so when only the low half is there it has already
    // been consumed.
    const auto high = number();
    if (!low || !high) return std::nullopt;
    return std::bit_cast<double>(std::uint64_t(*low) | std::uint64_t(*high) << 32);
}

std::optional<std::string_view> WorkerMessageReader::text() {
    const auto length = number();
    // A length past the remaining bytes fails instead of reading beyond the message. The view
    // points into the reader's message, so it lives only as long as that message.
    if (!length || *length > rest_.size()) return std::nullopt;
    const std::string_view value = rest_.substr(0, *length);
    rest_.remove_prefix(*length);
    return value;
}

std::string_view WorkerMessageReader::raw() {
    const std::string_view value = rest_;
    rest_ = {};
    return value;
}

void WorkerFrameReader::append(std::string_view bytes) {
    // Once broken, every later byte is ignored.
    if (broken_) return;
    // Bytes already handed out are dropped before the buffer grows.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes);
    // Room for the whole frame once its length is known, so a large one is not copied as it grows.
    const std::string_view waiting = std::string_view(buffer_).substr(start_);
    // Only a length within the limit reserves room, so a bogus length cannot reserve a huge
    // buffer.
    if (waiting.size() >= 4 && getNumber(waiting) <= limit_)
        buffer_.reserve(start_ + 4 + getNumber(waiting));
}

std::optional<std::string> WorkerFrameReader::next() {
    if (broken_) return std::nullopt;
    const std::string_view waiting = std::string_view(buffer_).substr(start_);
    if (waiting.size() < 4) return std::nullopt;
    const std::uint32_t length = getNumber(waiting);
    // An over-limit length frees the buffer and breaks the reader for good.
    if (length > limit_) {
        broken_ = true;
        buffer_.clear();
        start_ = 0;
        return std::nullopt;
    }
    // An incomplete frame gives nullopt and stays buffered; as one append may bring several
    // frames, next is called until it gives none.
    if (waiting.size() - 4 < length) return std::nullopt;
    std::string message(waiting.substr(4, length));
    start_ += 4 + std::size_t(length);
    return message;
}

}  // namespace cw
