// The expense report as a PDF document: report pages (title, header box, expense table,
// summary, notes, signature lines, a footer on each page) followed by the receipt pictures two
// to a page. Always in English. Plain C++ over cairo and Pango; it saves nothing itself.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "pdf_fonts.h"
#include "pdf_layout.h"
#include "pdf_report_io.h"
#include "report_model.h"

namespace cw {

class PdfReportBuilder {
public:
    explicit PdfReportBuilder(pdf::FontFiles fonts, ReceiptPictureLookup pictures = {});

    // The build time written as the creation date; the current time when not set.
    void setCreationTime(std::chrono::system_clock::time_point time) { createdAt_ = time; }

    // The bytes of the PDF file. Throws PdfBuildError when a receipt picture or a font cannot
    // be read or a block does not fit on a page. Documents are built one at a time; concurrent
    // calls wait for each other.
    std::string build(const Report& report) const;

    // The same bytes handed to `sink` in pieces as they are made, so that a document of many
    // pictures is never held whole: every receipt picture goes to the sink straight from the
    // lookup's bytes. Throws as build() does, and PdfBuildError when the sink refused a piece;
    // what the sink took of a failed build is not a document.
    void write(const Report& report, const PdfByteSink& sink) const;

private:
    pdf::FontFiles fonts_;
    ReceiptPictureLookup pictures_;
    std::optional<std::chrono::system_clock::time_point> createdAt_;
};

}  // namespace cw
