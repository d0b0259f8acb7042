/*
 * Builds the bytes of an incremental update that gives a finished PDF a new document information
 * dictionary. infoUpdate scans the last trailer of the file's tail with small text readers and
 * takes the next free object number from /Size. It then writes the Info object, a one-entry xref
 * section, and a trailer whose /Prev points at the old xref and which keeps /Root and any /ID.
 * Texts become PDF strings through pdfString, and the creation time goes through pdfDate.
 */
#include "pdf_info.h"

#include <glib.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>

#include "pdf_layout.h"
#include "utf16.h"

namespace cw::pdf {
namespace {

// A byte of a multi-byte UTF-8 sequence fails one of the two tests whether char is signed or
// unsigned, so only plain printable ASCII passes.
bool isPrintableAscii(std::string_view text) {
    for (const char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// A literal string for plain ASCII, otherwise UTF-16BE with a byte order mark in hex.
std::string pdfString(std::string_view utf8) {
    if (isPrintableAscii(utf8)) {
        std::string out = "(";
        for (const char c : utf8) {
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            out += c;
        }
        return out + ")";
    }
    // Each UTF-16 unit becomes four uppercase hex digits after the FEFF mark, so "é" gives
    // <FEFF00E9>; a character beyond the basic plane takes two units.
    const std::string valid = validUtf8(utf8);
    glong units = 0;
    gunichar2* utf16 =
        g_utf8_to_utf16(valid.data(), static_cast<glong>(valid.size()), nullptr, &units, nullptr);
    std::string out = "<FEFF";
    char hex[5];
    for (glong i = 0; i < units; ++i) {
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(utf16[i]));
        out += hex;
    }
    g_free(utf16);
    return out + ">";
}

// Takes the integer after the first occurrence of key, past spaces and line ends: "/Size 14" gives
// 14, and no digits there gives nothing.
std::optional<long long> numberAfter(std::string_view text, std::string_view key) {
    const auto found = text.find(key);
    if (found == std::string_view::npos) return std::nullopt;
    std::size_t pos = found + key.size();
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\r' || text[pos] == '\n')) ++pos;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + pos) return std::nullopt;
    return value;
}

// "12 0 R" after the key, as written.
std::optional<std::string> referenceAfter(std::string_view text, std::string_view key) {
    const auto found = text.find(key);
    if (found == std::string_view::npos) return std::nullopt;
    const auto start = text.find_first_not_of(" \r\n", found + key.size());
    const auto end = text.find('R', start);
    if (start == std::string_view::npos || end == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(start, end + 1 - start));
}

// "[<...> <...>]" after the key, as written.
std::optional<std::string> arrayAfter(std::string_view text, std::string_view key) {
    const auto found = text.find(key);
    if (found == std::string_view::npos) return std::nullopt;
    const auto start = text.find('[', found);
    const auto end = text.find(']', start);
    if (start == std::string_view::npos || end == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(start, end + 1 - start));
}

}  // namespace

std::string pdfDate(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &utc);
    return text;
}

std::string infoUpdate(std::string_view tail, std::size_t length, const DocumentInfo& info) {
    // The last startxref and the last trailer before it belong to the newest section, so an
    // already updated file is updated on top of its latest trailer.
    const auto startxref = tail.rfind("startxref");
    const auto trailerAt = tail.rfind("trailer", startxref);
    if (startxref == std::string_view::npos || trailerAt == std::string_view::npos)
        throw PdfBuildError("The PDF writer left no trailer.");
    const std::string_view trailer = tail.substr(trailerAt, startxref - trailerAt);
    const auto previous = numberAfter(tail.substr(startxref), "startxref");
    const auto size = numberAfter(trailer, "/Size");
    const auto root = referenceAfter(trailer, "/Root");
    if (!previous || !size || !root) throw PdfBuildError("The PDF writer left no trailer.");
    const auto id = arrayAfter(trailer, "/ID");

    // A line break is added when the tail lacks one, and its byte counts in the offsets that
    // follow.
    std::string update = tail.ends_with('\n') ? "" : "\n";
    // /Size is one more than the highest object number, so it is the number the new object takes:
    // /Size 14 and a 5000-byte file ending in a newline put object 14 at offset 5000, with /Size
    // 15 in the new trailer.
    const long long object = *size;
    const std::size_t objectOffset = length + update.size();
    update += std::to_string(object) + " 0 obj\n<< /Title " + pdfString(info.title) +
              " /Author " + pdfString(info.author) + " /Creator " + pdfString(info.creator) +
              " /Producer " + pdfString(info.producer) + " /CreationDate " +
              pdfString(pdfDate(info.created)) + " >>\nendobj\n";
    const std::size_t xrefOffset = length + update.size();
    char entry[21];
    // Ten-digit offset, generation zero, in use; with the space and newline added below it makes
    // the 20-byte xref entry.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n", objectOffset);
    update += "xref\n" + std::to_string(object) + " 1\n" + entry + " \n";
    // /Prev is the offset read after the old startxref; the new /Info overrides any earlier one,
    // while /Root and /ID are copied as written.
    update += "trailer\n<< /Size " + std::to_string(object + 1) + " /Root " + *root + " /Info " +
              std::to_string(object) + " 0 R /Prev " + std::to_string(*previous) +
              (id ? " /ID " + *id : std::string()) + " >>\nstartxref\n" +
              std::to_string(xrefOffset) + "\n%%EOF\n";
    return update;
}

}  // namespace cw::pdf
