// What the PDF report builder reads and writes piece by piece: the receipt pictures it asks for
// and the bytes it hands on. Plain C++, for callers that need no cairo or Pango.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace cw {

// A receipt picture's file (JPEG or PNG bytes) and what keeps those bytes alive: nothing when
// they outlive the build anyway.
struct PictureBytes {
    PictureBytes(std::string_view bytes, std::shared_ptr<const void> keeper = {}) :
        bytes(bytes), keeper(std::move(keeper)) {}
    std::string_view bytes;
    std::shared_ptr<const void> keeper;
};

// The key under which a receipt's page is looked up and kept: the expense id for the first page,
// "<id>-p2", "<id>-p3"... for the next ones of a receipt of several pages.
inline std::string receiptPageKey(std::string_view expenseId, int page) {
    return page <= 1 ? std::string(expenseId) : std::string(expenseId) + "-p" + std::to_string(page);
}

// The receipt picture under a key (receiptPageKey), or none. A build asks for every picture twice: first to
// check them all before anything is drawn, then to draw each, holding it until its page is
// written. So a lookup that reads files needs memory for a page's pictures only.
using ReceiptPictureLookup = std::function<std::optional<PictureBytes>(const std::string& expenseId)>;

// Takes the PDF's bytes in order as they are made; false when they could not be kept (a failed
// write), which ends the build.
using PdfByteSink = std::function<bool(std::string_view bytes)>;

}  // namespace cw
