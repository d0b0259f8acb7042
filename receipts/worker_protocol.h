// The framed messages between the application and its reader worker processes: the PDF engine,
// OCR and the decoding of receipt pictures and logos all run there, under hard limits.
//
// A frame is a 4-byte little-endian length followed by that many bytes. A request starts with its
// kind; a reply starts with its outcome. Numbers are little-endian 32-bit unsigned integers, page
// sizes 64-bit IEEE doubles, byte strings a number (their length) and the bytes.
//
//   open      page limit, PDF bytes      -> handle, page count, sizes of the first pages (up to
//                                            the page limit)
//   pageText  handle, page               -> the page's text, UTF-8, at most MaxPdfPageTextBytes
//   drawGray  handle, page, width, height -> width × height gray bytes
//   drawRgba  handle, page, width, height -> width × height × 4 bytes of red, green, blue, alpha
//   close     handle                     -> nothing
//   ocr       width, height, resolution, bytes -> confidence (double), the text, UTF-8
//             (width 0: the bytes are an encoded picture; else width × height gray bytes)
//   receiptPicture  picture bytes        -> the reduced JPEG of the receipt
//   logo      picture bytes              -> the logo as stored (PNG or JPEG)
//   startOcr                             -> nothing, once the OCR engine has its model
//   drawPicture handle, page, width, height -> the page drawn on white as a receipt picture
//                                            (JPEG), so that no page of pixels is sent back
//
// A reply is "done" with its fields, or "refused" (the engine could not open the document or
// draw the page, the picture cannot be used); a refused ocr request carries the message for the
// user. A request out of form is answered by the worker quitting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cw {

inline constexpr std::size_t MaxWorkerFrameBytes = 100'663'296;  // 96 MiB: a drawn page or a PDF
inline constexpr std::size_t MaxPdfPageTextBytes = 65'536;     // no receipt needs more per page
inline constexpr std::int64_t MaxPdfDrawnPixels = 4200LL * 4200LL;

enum class WorkerRequestKind : std::uint8_t {
    open = 1,
    pageText,
    drawGray,
    drawRgba,
    close,
    ocr,
    receiptPicture,
    logo,
    startOcr,
    drawPicture,
};
enum class WorkerReplyOutcome : std::uint8_t { done = 0, refused = 1 };

struct PdfPagePoints {
    double width = 0;
    double height = 0;
};

// ---- Writing messages ------------------------------------------------------------------------

// The 4 bytes in front of a message of the given length.
std::string workerFrameHead(std::size_t length);
// The message with its frame's length in front.
std::string workerFrame(std::string_view message);

class WorkerMessageWriter {
public:
    explicit WorkerMessageWriter(WorkerRequestKind kind) { bytes_.push_back(char(kind)); }
    explicit WorkerMessageWriter(WorkerReplyOutcome outcome) { bytes_.push_back(char(outcome)); }
    WorkerMessageWriter& number(std::uint32_t value);
    WorkerMessageWriter& real(double value);
    WorkerMessageWriter& text(std::string_view value);  // length and bytes
    WorkerMessageWriter& raw(std::string_view value);   // bytes only, up to the message's end
    const std::string& message() const { return bytes_; }
    std::string frame() const { return workerFrame(bytes_); }

private:
    std::string bytes_;
};

// ---- Reading messages ------------------------------------------------------------------------

// Reads the fields of one message; every read fails softly (nullopt) past the end, so a message
// out of form never reads out of bounds.
class WorkerMessageReader {
public:
    explicit WorkerMessageReader(std::string_view message) : rest_(message) {}
    std::optional<std::uint8_t> head();
    std::optional<std::uint32_t> number();
    std::optional<double> real();
    std::optional<std::string_view> text();
    std::string_view raw();  // everything left
    bool atEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// Collects bytes as they arrive and hands out whole frames. A frame longer than the limit breaks
// the stream for good: nothing after it can be trusted.
class WorkerFrameReader {
public:
    explicit WorkerFrameReader(std::size_t limit = MaxWorkerFrameBytes) : limit_(limit) {}
    void append(std::string_view bytes);
    // The next whole message, if one has arrived.
    std::optional<std::string> next();
    bool broken() const { return broken_; }

private:
    std::size_t limit_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool broken_ = false;
};

}  // namespace cw
