/*
 * Checks the PDF layer in three forms: readPdfTextLines for embedded text, renderPdfPagesForOcr
 * for gray pages sized for OCR, and openPdf, a page source that measures pages and draws them in
 * RGBA until it is closed. Generated documents drive the cases, among them damaged, encrypted,
 * oversized and hostile ones, and each refusal is checked by its exact message. The two one-shot
 * readers share a 20 MiB and five-page limit, while openPdf takes its byte and page limits from
 * the caller and words its messages differently. Later tests cover passwords, the encoded receipt
 * picture, and a page source that keeps working after another file's worker is killed.
 */
#include "hostile_pdfs.h"
#include "image_codec.h"
#include "pdf_reader.h"
#include "receipt_picture.h"
#include "test_pdfs.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <functional>

using namespace cw;
using namespace cw::test;

namespace {

// The message of the PdfReadError the task fails with, or "" when it succeeds.
template <class T>
std::string failureOf(QCoro::Task<T> task) {
    // Runs the task inside a coroutine that awaits it and turns a PdfReadError into its message;
    // waitFor blocks until that string is ready. Other exception types propagate.
    return QCoro::waitFor([](QCoro::Task<T> running) -> QCoro::Task<std::string> {
        try {
            co_await std::move(running);
        } catch (const PdfReadError& error) {
            co_return error.what();
        }
        co_return "";
    }(std::move(task)));
}

QByteArray padded(QByteArray start, qsizetype size) {
    // Pads with spaces so the result is exactly size bytes long, which lets a test sit one byte on
    // either side of a limit.
    start.append(QByteArray(size - start.size(), ' '));
    return start;
}

// A valid PDF header and catalog followed by filler bytes, so it passes the header check and then
// cannot be opened.
const QByteArray damaged = QByteArray("%PDF-1.5\n1 0 obj << /Type /Catalog >> endobj\n") +
                           QByteArray(300, '\x7f');

}  // namespace

TEST(PdfTextLines, GivesCleanedLinesPageAfterPage) {
    // The second argument repeats the lines on two pages. Runs of spaces and tabs collapse to one
    // space, ends are trimmed, empty lines are dropped, and pages keep their order.
    const auto lines = QCoro::waitFor(
        readPdfTextLines(textPdf({"Corner   Bakery", "", "  Total \t 12.50  "}, 2)));
    const std::vector<std::string> expected = {"Corner Bakery", "Total 12.50", "Corner Bakery",
                                               "Total 12.50"};
    EXPECT_EQ(lines, expected);
}

TEST(PdfTextLines, ScanHasNoText) {
    // A scanned page has no text layer, which gives an empty list rather than an error.
    EXPECT_TRUE(QCoro::waitFor(readPdfTextLines(scannedPdf({"Corner Bakery", "Total 12.50"})))
                    .empty());
}

TEST(PdfReceiptReaders, RefuseWhatTheyCannotRead) {
    const std::string unopenable =
        "This PDF could not be opened. It may be damaged or password-protected.";
    const struct {
        const char* what;
        QByteArray bytes;
        std::string textMessage;
        std::string pagesMessage;
    } cases[] = {
        {"over 20 MiB", padded("%PDF-1.7\n", 20'971'521), "Use a PDF smaller than 20 MB.",
         "Use a PDF smaller than 20 MB."},
        {"a picture", QByteArray("\x89PNG\r\n\x1a\n", 8), "This file is not a PDF.",
         "This file is not a PDF."},
        {"four bytes", "%PDF", "This file is not a PDF.", "This file is not a PDF."},
        {"damaged", damaged, unopenable, unopenable},
        {"cut short", textPdf({"Total 1.00"}).left(400), unopenable, unopenable},
        {"encrypted", encryptedPdf(textPdf({"Total 1.00"})), PdfNeedsPassword, PdfNeedsPassword},
        {"six pages", blankPdf(std::vector<PageSize>(6)),
         "This PDF is too long. Use a document of 5 pages or fewer.",
         "This PDF has 6 pages. Use a document of 5 pages or fewer."},
    };
    // 20,971,521 bytes is one byte over 20 MiB. Both readers word every refusal the same except
    // too many pages, where only the OCR reader names the count.
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(readPdfTextLines(c.bytes)), c.textMessage) << c.what;
        EXPECT_EQ(failureOf(renderPdfPagesForOcr(c.bytes)), c.pagesMessage) << c.what;
    }
    // Exactly 20 MiB is still accepted by the size check.
    EXPECT_EQ(failureOf(readPdfTextLines(padded("%PDF-1.7\n", 20'971'520))), unopenable);
}

TEST(PdfPagesForOcr, DrawAt220DpiWithinTheCap) {
    const struct {
        PageSize page;
        int width, height, resolution;
    } cases[] = {
        {{595.28, 841.89}, 1819, 2572, 220},
        {{1000, 2000}, 2100, 4200, 151},
        {{2000, 1000}, 4200, 2100, 151},
        {{0.1, 0.1}, 1, 1, 220},
    };
    // At 220 dpi an A4 page of 595.28 by 841.89 points becomes 1819 by 2572 pixels (595.28 × 220 /
    // 72 ≈ 1818.9). The expected sizes for the larger pages fit a 4200-pixel long side, so 2000
    // points gives 4200 × 72 / 2000 ≈ 151 dpi. A tiny page still gets one pixel each way.
    for (const auto& c : cases) {
        const auto pages = QCoro::waitFor(renderPdfPagesForOcr(blankPdf({c.page})));
        ASSERT_EQ(pages.size(), 1u) << c.page.width;
        EXPECT_EQ(pages[0].width, c.width) << c.page.width;
        EXPECT_EQ(pages[0].height, c.height) << c.page.width;
        EXPECT_EQ(pages[0].resolution, c.resolution) << c.page.width;
        // One gray byte per pixel, with no row padding.
        EXPECT_EQ(pages[0].pixels.size(), qsizetype(c.width) * c.height);
    }
}

TEST(PdfPagesForOcr, GrayFromColoursOnWhite) {
    const auto pages = QCoro::waitFor(renderPdfPagesForOcr(colourBandsPdf()));
    ASSERT_EQ(pages.size(), 1u);
    const auto& page = pages[0];
    // Samples the middle row at the centre of each of the four equal bands.
    const auto grayAt = [&](double xShare) {
        return int(uchar(page.pixels[qsizetype(page.height / 2) * page.width +
                                     qsizetype(xShare * page.width)]));
    };
    EXPECT_EQ(grayAt(0.125), 76);   // red
    EXPECT_EQ(grayAt(0.375), 149);  // green
    EXPECT_EQ(grayAt(0.625), 29);   // blue
    EXPECT_EQ(grayAt(0.875), 255);  // nothing drawn
}

TEST(PdfPageSourceTest, OpensMeasuresAndDrawsPagesInRgba) {
    // 12'582'912 bytes is 12 MiB; this caller chooses these limits together with 50 pages.
    auto source = QCoro::waitFor(openPdf(colourBandsPdf(), 12'582'912, 50));
    ASSERT_EQ(source.pageCount(), 1);
    EXPECT_EQ(source.pageSize(0), QSizeF(400, 100));
    // An index past the last page gives an empty size rather than failing.
    EXPECT_EQ(source.pageSize(1), QSizeF());

    const QByteArray rgba = QCoro::waitFor(source.renderPageRgba(0, 40, 10));
    ASSERT_EQ(rgba.size(), 40 * 10 * 4);
    const auto pixelAt = [&](int x) {
        // Row 5, column x, four bytes per pixel; at 40 pixels wide each band spans 10 columns, so
        // 5, 15, 25 and 35 hit the band centres.
        const auto* p = reinterpret_cast<const uchar*>(rgba.constData()) + (5 * 40 + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixelAt(5), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(15), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(25), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(35), (std::vector<int>{255, 255, 255, 255}));

    // Messages count pages from 1, so index 2 is Page 3; a zero width fails the same way, and so
    // does any draw after close.
    EXPECT_EQ(failureOf(source.renderPageRgba(2, 40, 10)), "Page 3 could not be drawn.");
    EXPECT_EQ(failureOf(source.renderPageRgba(0, 0, 10)), "Page 1 could not be drawn.");
    QCoro::waitFor(source.close());
    EXPECT_EQ(failureOf(source.renderPageRgba(0, 40, 10)), "Page 1 could not be drawn.");
}

TEST(PdfPageSourceTest, RefusesWithTheCallersLimits) {
    const struct {
        const char* what;
        QByteArray bytes;
        std::string message;
    } cases[] = {
        {"empty", {}, "The PDF file is empty."},
        {"13,000,000 bytes", padded("%PDF-1.7\n", 13'000'000), "Choose a PDF smaller than 12 MB."},
        {"not a PDF", "GIF89a....", "This file is not a PDF."},
        {"damaged", damaged, "This PDF could not be opened. It may be damaged or need a password."},
        {"encrypted", encryptedPdf(textPdf({"Total 1.00"})), "This PDF is protected by a password."},
        {"no pages", pagelessPdf(), "No pages were found in this PDF."},
        {"51 pages", blankPdf(std::vector<PageSize>(51, PageSize{100, 100})),
         "This PDF has 51 pages. Up to 50 pages are supported."},
    };
    // Under the 12 MiB limit, 13,000,000 bytes is refused by size before any parsing.
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(openPdf(c.bytes, 12'582'912, 50)), c.message) << c.what;
    // With a 64 MiB limit the same padded file passes the size check and fails only when opened.
    EXPECT_EQ(failureOf(openPdf(padded("%PDF-1.7\n", 13'000'000), 67'108'864, 60)),
              "This PDF could not be opened. It may be damaged or need a password.");
}

// A password-protected PDF opens with its password, in every reader; a wrong one says so, as
// often as it is given, and the right one still opens it afterwards.
TEST(PdfReaderTest, APasswordOpensTheDocumentAndAWrongOneSaysSo) {
    const QByteArray locked = encryptedPdf(textPdf({"Harbor Hotel", "Total 1.00"}));
    // Both the user password and the owner password open the document.
    EXPECT_EQ(QCoro::waitFor(readPdfTextLines(locked, "user-secret")),
              (std::vector<std::string>{"Harbor Hotel", "Total 1.00"}));
    EXPECT_EQ(QCoro::waitFor(renderPdfPagesForOcr(locked, "owner-secret")).size(), 1u);
    auto source = QCoro::waitFor(openPdf(locked, 12'582'912, 50, "user-secret"));
    EXPECT_EQ(source.pageCount(), 1);
    EXPECT_EQ(QCoro::waitFor(source.renderPageRgba(0, 20, 20)).size(), 20 * 20 * 4);
    QCoro::waitFor(source.close());

    // A hundred wrong guesses in a row each get the same message, and the right password still
    // works afterwards.
    for (int attempt = 0; attempt < 100; ++attempt)
        ASSERT_EQ(failureOf(readPdfTextLines(locked, "guess " + std::to_string(attempt))),
                  "The password for this PDF is not right.") << attempt;
    // Without any password, openPdf reports the protection rather than a wrong password.
    EXPECT_EQ(failureOf(openPdf(locked, 12'582'912, 50)), "This PDF is protected by a password.");
    // A password given to a document that needs none changes nothing.
    EXPECT_EQ(QCoro::waitFor(readPdfTextLines(textPdf({"Total 2.00"}), "user-secret")),
              std::vector<std::string>{"Total 2.00"});
    EXPECT_EQ(QCoro::waitFor(readPdfTextLines(locked, "user-secret")).size(), 2u);
}

// The receipt picture the worker makes is the page as drawn in RGBA, laid on white and encoded.
TEST(PdfPageSourceTest, ReceiptPictureIsTheDrawnPageEncoded) {
    auto source = QCoro::waitFor(openPdf(colourBandsPdf(), 67'108'864, 60));
    const QByteArray rgba = QCoro::waitFor(source.renderPageRgba(0, 200, 50));
    const QByteArray expected =
        receiptPictureOfRgb(imageFromPixels(200, 50, rgba, 4).convertToFormat(QImage::Format_RGB888));
    const QByteArray picture = QCoro::waitFor(source.renderReceiptPicture(0, 200, 50));
    // Decoded pixels are compared, not the encoded bytes.
    EXPECT_EQ(decodeImage(picture).pixels, decodeImage(expected).pixels);
    EXPECT_EQ(failureOf(source.renderReceiptPicture(2, 200, 50)), "Page 3 could not be drawn.");
    QCoro::waitFor(source.close());
}

// A receipt that gets the worker killed takes no other open document with it: the preview's
// pages still draw, from a worker started anew.
TEST(PdfPageSourceTest, OutlivesAWorkerKilledOverAnotherFile) {
    auto source = QCoro::waitFor(openPdf(colourBandsPdf(), 67'108'864, 60));
    const QByteArray before = QCoro::waitFor(source.renderPageRgba(0, 40, 10));

    // The page-tree cycle is refused with the ordinary could-not-open message.
    EXPECT_EQ(failureOf(readPdfTextLines(pageTreeCyclePdf())),
              "This PDF could not be opened. It may be damaged or password-protected.");

    // The earlier source draws the same bytes as it did before that failure.
    EXPECT_EQ(QCoro::waitFor(source.renderPageRgba(0, 40, 10)), before);
    QCoro::waitFor(source.close());
}
