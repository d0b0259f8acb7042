/*
 * Builds the test PDFs in memory. makePdf streams a cairo PDF surface into a QByteArray and calls
 * a per-page drawing callback, and each public builder chooses what that callback draws: lines of
 * real text, one picture of text, nothing, or colour bands. pagelessPdf writes its objects and
 * cross-reference table by hand. encryptedPdf passes a finished PDF through the external qpdf
 * program by way of temporary files and throws when qpdf fails.
 */
#include "test_pdfs.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <QRegularExpression>

#include <cairo-pdf.h>
#include <cairo.h>

#include <stdexcept>

namespace cw::test {

namespace {

// Cairo's write callback: closure is the QByteArray handed to cairo_pdf_surface_create_for_stream,
// and each chunk cairo emits is appended to it in order.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Draws each page with draw(cr, page) and gives the PDF's bytes.
template <class Draw>
QByteArray makePdf(const std::vector<PageSize>& pages, Draw draw) {
    QByteArray bytes;
    // The surface takes the first page's size, so pages must hold at least one entry for front()
    // to be valid.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        appendTo, &bytes, pages.front().width, pages.front().height);
    cairo_t* cr = cairo_create(surface);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Each page gets its own size before anything is drawn on it, which is how textPdf and
        // blankPdf mix page sizes in one file.
        cairo_pdf_surface_set_size(surface, pages[i].width, pages[i].height);
        draw(cr, i);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing flushes the last bytes through appendTo, so bytes is complete only after this
    // call.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

void showLines(cairo_t* cr, const std::vector<std::string>& lines, double fontSize) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontSize);
    // The first baseline sits two font sizes down and one font size in, and later lines are 1.6
    // font sizes apart: at 14 the baselines fall at 28, 50.4 and 72.8 points.
    double y = 2 * fontSize;
    for (const auto& line : lines) {
        cairo_move_to(cr, fontSize, y);
        cairo_show_text(cr, line.c_str());
        y += 1.6 * fontSize;
    }
}

}  // namespace

QByteArray textPdf(const std::vector<std::string>& lines, int pages, PageSize size) {
    return textPdf(lines, std::vector<PageSize>(static_cast<std::size_t>(pages), size));
}

QByteArray textPdf(const std::vector<std::string>& lines, const std::vector<PageSize>& pages) {
    return makePdf(pages, [&](cairo_t* cr, std::size_t) { showLines(cr, lines, 14); });
}

QByteArray scannedPdf(const std::vector<std::string>& lines, PageSize size) {
    // The picture is drawn at 200 dots per inch and placed to fill the page.
    const double scale = 200.0 / 72.0;
    // At 200/72 an A4 page of 595.28 × 841.89 points becomes a picture of 1653 × 2338 pixels.
    cairo_surface_t* picture = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, static_cast<int>(size.width * scale),
        static_cast<int>(size.height * scale));
    cairo_t* pc = cairo_create(picture);
    cairo_set_source_rgb(pc, 1, 1, 1);
    cairo_paint(pc);
    // After scaling, showLines works in points, so the text sits where textPdf would put it, only
    // rasterised.
    cairo_scale(pc, scale, scale);
    showLines(pc, lines, 14);
    cairo_destroy(pc);
    QByteArray bytes = makePdf({size}, [&](cairo_t* cr, std::size_t) {
        // Shrinking by the inverse scale makes the 200-dpi picture cover the page exactly.
        cairo_scale(cr, 1 / scale, 1 / scale);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
    });
    // The picture is released only after makePdf has finished the PDF that paints it.
    cairo_surface_destroy(picture);
    return bytes;
}

QByteArray blankPdf(const std::vector<PageSize>& pages) {
    return makePdf(pages, [](cairo_t*, std::size_t) {});
}

QByteArray colourBandsPdf() {
    return makePdf({{400, 100}}, [](cairo_t* cr, std::size_t) {
        const double colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int band = 0; band < 3; ++band) {
            cairo_set_source_rgb(cr, colours[band][0], colours[band][1], colours[band][2]);
            // Three 100-point bands fill x from 0 to 300; the last 100 points of the 400-wide page
            // stay undrawn.
            cairo_rectangle(cr, band * 100, 0, 100, 100);
            cairo_fill(cr);
        }
    });
}

namespace {

// Runs qpdf with the arguments, where "IN" stands for a file holding the input and "OUT" for the
// file whose bytes are given back.
QByteArray runQpdf(QStringList arguments, const QByteArray& input = {}) {
    QTemporaryDir dir;
    const QString in = dir.filePath("in.pdf");
    const QString out = dir.filePath("out.pdf");
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
        throw std::runtime_error("cannot write the input of qpdf");
    file.close();
    // The anchored patterns replace only arguments that are exactly IN or OUT, never text inside
    // another argument.
    arguments.replaceInStrings(QRegularExpression("^IN$"), in);
    arguments.replaceInStrings(QRegularExpression("^OUT$"), out);
    QProcess qpdf;
    qpdf.start("qpdf", arguments);
    // A timeout after 30 seconds or a non-zero exit both throw, so a caller never receives a
    // partial file.
    if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0) throw std::runtime_error("qpdf failed");
    QFile result(out);
    if (!result.open(QIODevice::ReadOnly)) throw std::runtime_error("qpdf wrote nothing");
    return result.readAll();
}

}  // namespace

QByteArray pagelessPdf() {
    // A page tree whose only branch is empty: the engine opens it and counts no page.
    const char* objects[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                             "<< /Type /Pages /Kids [3 0 R] /Count 0 >>",
                             "<< /Type /Pages /Kids [] /Count 0 >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < 3; ++i) {
        // The offset of each object is recorded before it is written; the cross-reference table
        // points at these bytes. The 9-byte header puts object 1 at offset 9.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Four entries starting at object 0: the free head, then one per object.
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // startxref gives the byte where the word xref begins.
    pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
    return pdf;
}

QByteArray encryptedPdf(const QByteArray& pdf) {
    // 256 selects AES-256; the text before the two secrets tells qpdf that the encryption options
    // have ended.
    return runQpdf({"--encrypt", "user-secret", "owner-secret", "256", "--", "IN", "OUT"}, pdf);
}

}  // namespace cw::test
