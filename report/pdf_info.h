// The document information dictionary, written as an incremental update at the end of a
// finished PDF: a new Info object, an xref section for it and a trailer pointing back at the
// previous one. It replaces whatever Info the writer put in, the Producer included.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace cw::pdf {

struct DocumentInfo {
    std::string title;
    std::string author;
    std::string creator;
    std::string producer;
    std::chrono::system_clock::time_point created;
};

// The bytes to append to a finished PDF of `length` bytes that ends with `tail` (its trailer and
// startxref at least). Texts are UTF-8. Throws PdfBuildError when the tail holds no classic
// trailer to update.
std::string infoUpdate(std::string_view tail, std::size_t length, const DocumentInfo& info);

// "D:" and the time in UTC as YYYYMMDDHHmmSS, then "Z".
std::string pdfDate(std::chrono::system_clock::time_point time);

}  // namespace cw::pdf
