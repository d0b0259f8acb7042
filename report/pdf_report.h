// The expense report as a PDF document: report pages (title, header box, expense table,
// summary, notes, signature lines, a footer on each page) followed by the receipt pictures two
// to a page. Always in English. Plain C++ over cairo and Pango; it saves nothing itself.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pdf_fonts.h"
#include "pdf_layout.h"
#include "report_model.h"

namespace cw {

// The receipt picture (JPEG or PNG bytes) of an expense id, or none. The bytes must stay valid
// until build() returns.
using ReceiptPictureLookup =
    std::function<std::optional<std::string_view>(const std::string& expenseId)>;

class PdfReportBuilder {
public:
    explicit PdfReportBuilder(pdf::FontFiles fonts, ReceiptPictureLookup pictures = {});

    // The build time written as the creation date; the current time when not set.
    void setCreationTime(std::chrono::system_clock::time_point time) { createdAt_ = time; }

    // The bytes of the PDF file. Throws PdfBuildError when a receipt picture or a font cannot
    // be read or a block does not fit on a page. Documents are built one at a time; concurrent
    // calls wait for each other.
    std::string build(const Report& report) const;

private:
    pdf::FontFiles fonts_;
    ReceiptPictureLookup pictures_;
    std::optional<std::chrono::system_clock::time_point> createdAt_;
};

}  // namespace cw
