// The PDF report read back with the tools a user's viewer stands for: its text, its information
// dictionary, its fonts and its pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>

#include "asset_bundle.h"
#include "numbering.h"
#include "pdf_fixtures.h"

namespace cw {
namespace {

using test::PdfFile;
using test::squeezed;

// Points the asset bundle at the test asset folder once per suite, before the first test asks for
// the report fonts.
class PdfReport : public testing::Test {
protected:
    static void SetUpTestSuite() { setAssetRoot(CW_TEST_ASSET_DIR); }
};

// The text without any white space: small capital labels come out letter-spaced.
std::string compact(const std::string& text) {
    std::string out;
    // Tabs are kept, which is harmless after squeezed; e.g. "E M P L O Y E E" compacts to
    // "EMPLOYEE".
    std::copy_if(text.begin(), text.end(), std::back_inserter(out),
                 [](char c) { return c != ' ' && c != '\n' && c != '\f'; });
    return out;
}

// Every piece appears in the text, each after the one before.
void expectInOrder(const std::string& text, std::initializer_list<const char*> pieces) {
    std::size_t at = 0;
    // Each search starts at the previous match rather than after it, so a piece may begin where
    // the one before began. The first piece that is missing records a single failure with the
    // whole text and ends the check.
    for (const char* piece : pieces) {
        const auto found = text.find(piece, at);
        if (found == std::string::npos) {
            ADD_FAILURE() << "missing or out of order: " << piece << "\n" << text;
            return;
        }
        at = found;
    }
}

std::size_t count(const std::string& text, const std::string& piece) {
    std::size_t found = 0;
    // Restarting one past each hit counts overlapping occurrences: "aa" occurs twice in "aaa".
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++found;
    return found;
}

Expense expense(std::string date, std::string vendor, std::string currency, std::string amount,
                std::string category = "Meals") {
    // makeExpense sets the date and currency and gives the id that the picture maps are keyed by;
    // the amount stays as text.
    Expense e = makeExpense(std::move(date), std::move(currency));
    e.vendor = std::move(vendor);
    e.amount = std::move(amount);
    e.category = std::move(category);
    return e;
}

Report usdReport() {
    // Two USD expenses, 10 and 20.5, totalling $30.50, which the totals cases below build on.
    Report report = makeEmpty();
    report.reportNumber = "EXP-0042";
    report.employee = "Ada Byron";
    report.approver = "Grace Hopper";
    report.items = {expense("2026-01-10", "Cafe One", "USD", "10"),
                    expense("2026-01-11", "Taxi Two", "USD", "20.5", "Transport")};
    return report;
}

TEST_F(PdfReport, SampleReportReadsBackAsLaidOut) {
    const PdfFile pdf(test::buildPdf(makeSample()));
    ASSERT_TRUE(pdf.qpdfCheck());
    EXPECT_EQ(pdf.pageCount(), 1);
    // Squeezing turns the layout's column gaps into single spaces, so each table row can be
    // matched as one line.
    const std::string text = squeezed(pdf.text());

    expectInOrder(text, {
        "Expense report\nEXP-0007\n",
        "Sana Qureshi Sales Nov 02, 2026 - Nov 05, 2026\n",
        "Client visit, Dubai Bilal Rahman\n",
        "# Date Vendor / note Category Amount paid In USD\n",
        "1 Nov 02, 2026 Emirates Travel $612.40 $612.40\n",
        "2 Nov 02, 2026 Careem Transport AED 86.50 $23.55\n",
        "3 Nov 03, 2026 Rove Downtown Lodging AED 1,260.00 $343.10\n3 nights\n",
        "4 Nov 03, 2026 Al Ustad Special Kabab Meals AED 142.00 $38.67\nDinner with client\n",
        "5 Nov 05, 2026 Daewoo Express Transport PKR 4,500.00 $16.20\n",
        "Travel $612.40 Total expenses $1,033.92\n",
        "Lodging $343.10 Less advance received - $200.00\n",
        "Transport $39.75\n",
        "Meals $38.67 Amount to reimburse $833.92\n",
        "1 AED = 0.2723 USD\n1 PKR = 0.0036 USD\n",
        "Employee: Sana Qureshi Approved by: Bilal Rahman\nSignature and date Signature and date\n",
        "EXP-0007 · page 1 of 1",
    });
    // Section labels come out letter-spaced and are therefore matched with all white space
    // removed; the sample's notes section must be left out.
    const std::string labels = compact(text);
    for (const char* label : {"EMPLOYEEDEPARTMENTPERIOD", "PURPOSEAPPROVER", "BYCATEGORY",
                              "EXCHANGERATESUSED"})
        EXPECT_NE(labels.find(label), std::string::npos) << label;
    EXPECT_EQ(labels.find("NOTES"), std::string::npos);
}

TEST_F(PdfReport, InformationDictionaryAndFonts) {
    Report report = usdReport();
    // The non-ASCII letter, the parentheses and the backslash must survive string escaping and
    // read back unchanged.
    report.employee = "Zoë (Ops) \\ Team";
    report.reportNumber = "Q1 / Travel";
    const std::string bytes = test::buildPdf(report);
    const PdfFile pdf(bytes);
    ASSERT_TRUE(pdf.qpdfCheck());

    // -isodates prints the creation date in ISO form; the raw bytes are also searched for the PDF
    // date string.
    const std::string info = test::run("pdfinfo -isodates '" + pdf.path().string() + "'");
    for (const char* line : {"Title:           Expense report Q1 / Travel\n",
                             "Author:          Zoë (Ops) \\ Team\n",
                             "Creator:         Corvale Claimwright\n",
                             "Producer:        Corvale\n",
                             "CreationDate:    2026-03-04T05:06:07Z\n"})
        EXPECT_NE(info.find(line), std::string::npos) << line << info;
    EXPECT_NE(bytes.find("/CreationDate (D:20260304050607Z)"), std::string::npos);

    // Every face the report uses is Public Sans, embedded as a subset.
    const std::string fonts = pdf.fonts();
    // The six capitals and the plus sign form the subset tag, and the two "yes" columns are
    // pdffonts' emb and sub; the optional second word covers two-word font types.
    for (const char* face : {"Regular", "SemiBold", "Bold", "ExtraBold"})
        EXPECT_TRUE(std::regex_search(fonts, std::regex(std::string("[A-Z]{6}\\+PublicSans-") + face +
                                                        " +\\S+( \\S+)? +\\S+ +yes +yes")))
            << face << "\n" << fonts;
    // pdffonts prints a title line and a dash line before one line per font, so every font line
    // must be a subset of a report face.
    const auto fontLines = count(fonts, "\n") - 2;
    EXPECT_EQ(count(fonts, "+PublicSans-"), fontLines) << fonts;
}

TEST_F(PdfReport, ForeignCurrencyAddsColumnAndRates) {
    Report single = usdReport();
    const std::string one = squeezed(PdfFile(test::buildPdf(single)).text());
    // An all-USD report keeps the single Amount column, has no converted column and has no rates
    // section.
    EXPECT_NE(one.find("# Date Vendor / note Category Amount\n"), std::string::npos) << one;
    EXPECT_EQ(one.find("In USD"), std::string::npos);
    EXPECT_EQ(compact(one).find("EXCHANGERATESUSED"), std::string::npos);

    Report multi = usdReport();
    multi.items.push_back(expense("2026-01-12", "Hotel", "EUR", "100", "Lodging"));
    multi.items.push_back(expense("2026-01-13", "Train", "GBP", "10", "Travel"));
    multi.items.push_back(expense("2026-01-14", "Bus", "PKR", "1000", "Transport"));
    multi.items.push_back(expense("2026-01-15", "Tea", "INR", "50"));
    // The map is given out of order; INR has no rate, and AED has a rate but no expense, so it
    // must not appear anywhere. 100 EUR at 0.92 gives $92.00, and the rate "3" is expected back as
    // "3.0".
    multi.rates = {{"PKR", "278.5"}, {"EUR", "0.92"}, {"GBP", "3"}, {"AED", "0.27"}};
    const std::string text = squeezed(PdfFile(test::buildPdf(multi)).text());
    EXPECT_NE(text.find("# Date Vendor / note Category Amount paid In USD\n"), std::string::npos);
    EXPECT_NE(text.find("Hotel Lodging €100.00 $92.00\n"), std::string::npos) << text;
    // Ascending codes; a currency without a usable rate (only the preview meets one) shows "-"
    // and converts to 0; a rate entered for an unused currency is not listed.
    EXPECT_NE(text.find("1 EUR = 0.92 USD\n1 GBP = 3.0 USD\n1 INR = - USD\n1 PKR = 278.5 USD\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Tea Meals ₹50.00 $0.00\n"), std::string::npos);
    EXPECT_EQ(text.find("AED"), std::string::npos);
}

TEST_F(PdfReport, TotalsBoxFollowsTheAdvance) {
    struct Case {
        const char* advance;
        bool advanceRow;
        const char* last;
    };
    // With expenses of $30.50, an advance of 10 leaves $20.50 to reimburse. An advance of 30.5
    // leaves $0.00 but still shows the advance row, and 100 turns into $69.50 to return. Both "0"
    // and an empty advance drop the advance row.
    const Case cases[] = {
        {"0", false, "Amount to reimburse $30.50"},
        {"", false, "Amount to reimburse $30.50"},
        {"10", true, "Amount to reimburse $20.50"},
        {"30.5", true, "Amount to reimburse $0.00"},
        {"100", true, "Amount to return $69.50"},
    };
    for (const Case& c : cases) {
        Report report = usdReport();
        report.advance = c.advance;
        const PdfFile pdf(test::buildPdf(report));
        const std::string text = squeezed(pdf.text());
        EXPECT_NE(text.find("Total expenses $30.50"), std::string::npos) << c.advance;
        EXPECT_EQ(text.find("Less advance received - $") != std::string::npos, c.advanceRow)
            << c.advance;
        EXPECT_NE(text.find(c.last), std::string::npos) << c.advance << "\n" << text;
    }
}

TEST_F(PdfReport, RowsInDateOrderAndEmptyFieldsShowDashes) {
    Report report = makeEmpty();
    report.department = "Ops";
    // An approver made only of spaces counts as empty and prints "-".
    report.approver = "  ";
    // The undated expense with a blank vendor is expected to be numbered 1, ahead of the dated
    // ones, which follow in ascending date order.
    report.items = {expense("2025-03-02", "March", "USD", "3"), expense("", "  ", "USD", "1"),
                    expense("2025-01-15", "January", "USD", "2")};
    report.items[1].note = "  no receipt  ";
    const std::string text = squeezed(PdfFile(test::buildPdf(report)).text());
    expectInOrder(text, {
        "- Ops -\n",  // employee, department, period
        "- -\n",      // purpose, approver
        "1 - - Meals $1.00\nno receipt\n",
        "2 Jan 15, 2025 January Meals $2.00\n",
        "3 Mar 02, 2025 March Meals $3.00\n",
        "Employee Approved by\n",
    });
}

TEST_F(PdfReport, PeriodTextAndNotes) {
    struct Case {
        const char* from;
        const char* to;
        const char* notes;
        const char* period;
        bool notesShown;
    };
    // A start date alone prints by itself, while an end date alone is preceded by "- ". Notes made
    // only of white space hide the section; multi-line notes show it.
    const Case cases[] = {
        {"2026-11-02", "", " \n\t ", "Nov 02, 2026", false},
        {"", "2026-11-05", "Hand-written receipts\nattached.", "- Nov 05, 2026", true},
    };
    for (const Case& c : cases) {
        Report report = usdReport();
        report.periodFrom = c.from;
        report.periodTo = c.to;
        report.notes = c.notes;
        const std::string text = squeezed(PdfFile(test::buildPdf(report)).text());
        EXPECT_NE(text.find(std::string("Ada Byron - ") + c.period + "\n"), std::string::npos)
            << text;
        EXPECT_EQ(compact(text).find("NOTES") != std::string::npos, c.notesShown) << c.notes;
        if (!c.notesShown) continue;
        // compact joins the note's two lines, so this checks that the note text directly follows
        // its label.
        EXPECT_NE(compact(text).find("NOTESHand-writtenreceiptsattached."), std::string::npos);
    }
}

TEST_F(PdfReport, LongTableContinuesWithoutRepeatingItsTitleRow) {
    Report report = usdReport();
    report.items.clear();
    std::map<std::string, QByteArray> pictures;
    for (int i = 1; i <= 120; ++i) {
        char vendor[16];
        std::snprintf(vendor, sizeof vendor, "Vendor %03d", i);
        char date[16];
        // Four rows per day: rows 1 to 4 share day 01, rows 5 to 8 day 02, and so on up to row 120
        // on day 30.
        std::snprintf(date, sizeof date, "2026-01-%02d", 1 + (i - 1) / 4);
        report.items.push_back(expense(date, vendor, "USD", std::to_string(i)));
    }
    const QByteArray jpeg = test::picture(300, 400, "jpeg");
    // Pictures go to the first, the 51st and the last row, giving three receipts.
    for (int i : {0, 50, 119}) pictures[report.items[i].id] = jpeg;

    const PdfFile pdf(test::buildPdf(report, pictures));
    ASSERT_TRUE(pdf.qpdfCheck());
    const int pages = pdf.pageCount();
    const int reportPages = pages - 2;  // three receipts take two pages
    ASSERT_GE(reportPages, 3);
    const std::string text = squeezed(pdf.text());
    EXPECT_EQ(count(text, "Vendor / note"), 1u);
    std::size_t at = 0;
    for (int i = 1; i <= 120; ++i) {
        char row[32];
        // Each row must begin its own line and come after the row before, across page breaks; e.g.
        // row 5 is sought as "\n5 Jan 02, 2026 Vendor 005 ".
        std::snprintf(row, sizeof row, "\n%d Jan %02d, 2026 Vendor %03d ", i, 1 + (i - 1) / 4, i);
        const auto found = text.find(row, at);
        ASSERT_NE(found, std::string::npos) << row;
        at = found;
    }
    for (int page = 1; page <= pages; ++page) {
        const std::string footer =
            "EXP-0042 · page " + std::to_string(page) + " of " + std::to_string(pages);
        // Footers appear only on report pages, but their total counts the receipt pages as well.
        EXPECT_EQ(pdf.pageText(page).find(footer) != std::string::npos, page <= reportPages)
            << page;
    }
    EXPECT_NE(pdf.pageText(reportPages + 1).find("Receipts"), std::string::npos);
}

// Around the end of the first page the totals and the signatures once started a page alone.
// They now move together with at least the table's last row; notes between them keep their
// first line with the totals and their last with the signatures.
TEST_F(PdfReport, TotalsAndSignaturesMoveWithTheLastRow) {
    for (const char* notes : {"", "First note\nSecond note\nThird note"}) {
        // Sweeping 14 to 34 rows moves the end of the table across the first page's break, so some
        // counts put the totals right at the edge.
        for (int rows = 14; rows <= 34; ++rows) {
            Report report = usdReport();
            report.notes = notes;
            report.items.clear();
            for (int i = 1; i <= rows; ++i)
                report.items.push_back(expense("2026-01-05", "Vendor " + std::to_string(i), "USD", "1"));
            const PdfFile pdf(test::buildPdf(report));
            int totalsPage = 0, signaturePage = 0;
            for (int page = 1; page <= pdf.pageCount(); ++page) {
                // The leading newline lets the last row match at a line start even when it is the
                // page's first line.
                const std::string text = "\n" + squeezed(pdf.pageText(page));
                if (text.find("Total expenses") != std::string::npos) {
                    totalsPage = page;
                    // The page where the totals begin must also hold the row numbered `rows`, the
                    // table's last.
                    EXPECT_NE(text.find("\n" + std::to_string(rows) + " Jan 05, 2026 Vendor "), std::string::npos)
                        << rows << " rows: the totals start page " << page << "\n" << text;
                    if (*notes) {
                        EXPECT_NE(text.find("First note"), std::string::npos) << rows;
                    }
                }
                if (text.find("Signature and date") != std::string::npos) {
                    signaturePage = page;
                    // With notes, the signatures' page must hold the last note line; without
                    // notes, it must hold the totals.
                    EXPECT_NE(text.find(*notes ? "Third note" : "Total expenses"), std::string::npos)
                        << rows << " rows: the signatures stand alone on page " << page << "\n" << text;
                }
            }
            EXPECT_GT(totalsPage, 0);
            EXPECT_GE(signaturePage, totalsPage);
        }
    }
}

// The "#" column is 20 points wide until three-digit numbers need more; the date column moves
// right by as much, and no number runs into it.
TEST_F(PdfReport, RowNumbersFitTheirColumn) {
    for (const int rows : {9, 200}) {
        Report report = usdReport();
        report.items.clear();
        for (int i = 1; i <= rows; ++i) report.items.push_back(expense("2026-01-05", "Shop", "USD", "1"));
        const PdfFile pdf(test::buildPdf(report));
        const auto words = pdf.words();
        double widestNumber = 0, dateLeft = 1e9;
        for (const auto& w : words) {
            // The leftmost "Jan" marks the left edge of the date column.
            if (w.text == "Jan") dateLeft = std::min(dateLeft, w.xMin);
            // Words that begin with a digit and start left of 50 points are taken as row numbers,
            // and the rightmost edge among them is kept.
            if (w.xMin < 50 && !w.text.empty() && std::isdigit(static_cast<unsigned char>(w.text[0])))
                widestNumber = std::max(widestNumber, w.xMax);
        }
        // 5 points of padding on each side of the column edge.
        EXPECT_LE(widestNumber + 10, dateLeft + 0.01) << rows;
        if (rows < 100) {
            // With one- and two-digit numbers the column keeps its 20 points, so the date starts
            // at 40 + 20 + 5 = 65.
            EXPECT_NEAR(dateLeft, 40 + 20 + 5, 0.01);
        }
    }
}

// Category lines and exchange-rate lines run at one pitch though their type differs in size.
TEST_F(PdfReport, RateLinesKeepTheCategoryLinePitch) {
    const auto words = PdfFile(test::buildPdf(makeSample())).words();
    const auto totals = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Total"; });
    ASSERT_NE(totals, words.end());
    // The first word of that text in the summary's left column.
    const auto topOf = [&](const std::string& text) {
        const auto found = std::find_if(words.begin(), words.end(), [&](const auto& w) {
            // Only words at or below the "Total" line (with 2 points of slack) and left of 280
            // count, which keeps the table's own category cells out.
            return w.text == text && w.xMin < 280 && w.yMin > totals->yMin - 2;
        });
        // An absent word gives -1, so the pitch checks fail instead of reading past the end.
        return found == words.end() ? -1.0 : found->yMin;
    };
    const double categoryPitch = topOf("Lodging") - topOf("Travel");
    EXPECT_GT(categoryPitch, 5);
    // AED and PKR are consecutive rate lines in the sample, so their gap must equal the category
    // gap.
    EXPECT_NEAR(topOf("PKR") - topOf("AED"), categoryPitch, 0.01);
    EXPECT_NEAR(topOf("Transport") - topOf("Lodging"), categoryPitch, 0.01);
}

TEST_F(PdfReport, ReceiptPagesHoldTwoPicturesEachAndKeepJpegsUnchanged) {
    Report report = usdReport();
    report.items.clear();
    std::map<std::string, QByteArray> pictures;
    for (int i = 1; i <= 6; ++i) {
        report.items.push_back(expense("2026-02-0" + std::to_string(i), "Shop " + std::to_string(i),
                                       "USD", std::to_string(i)));
        // Expenses 2 to 6 get JPEGs of distinct widths and colours, and expense 1 gets none.
        if (i >= 2) pictures[report.items.back().id] = test::picture(200 + i, 300, "jpeg", 0x102030 * i);
    }
    // The blank vendor and the empty date give the caption "1. Receipt · · $6.00".
    report.items[5].vendor = " ";
    report.items[5].date = "";
    // The PNG is decoded and embedded again; every JPEG goes in byte for byte.
    pictures[report.items[2].id] = test::picture(120, 90, "png");

    // Sorted, the undated expense without a vendor is number 1 and Shop 1, without a picture,
    // number 2: the entries are 1, 3, 4, 5 and 6, on pages of two, two and one.
    const PdfFile pdf(test::buildPdf(report, pictures));
    ASSERT_TRUE(pdf.qpdfCheck());
    ASSERT_EQ(pdf.pageCount(), 4);
    EXPECT_NE(pdf.pageText(1).find("page 1 of 4"), std::string::npos);
    // Expected captions for receipt pages 2 to 4; nullptr marks the last page's single picture.
    const char* pages[][2] = {
        {"Receipts\n1. Receipt · · $6.00\n", "3. Shop 2 · Feb 02, 2026 · $2.00\n"},
        {"4. Shop 3 · Feb 03, 2026 · $3.00\n", "5. Shop 4 · Feb 04, 2026 · $4.00\n"},
        {"6. Shop 5 · Feb 05, 2026 · $5.00\n", nullptr},
    };
    for (int page = 2; page <= 4; ++page) {
        const std::string text = squeezed(pdf.pageText(page));
        for (const char* caption : pages[page - 2]) {
            if (!caption) continue;
            EXPECT_NE(text.find(caption), std::string::npos) << caption << "\n" << text;
        }
        // Only the first receipt page carries the heading, and receipt pages carry no footer.
        EXPECT_EQ(text.find("Receipts") != std::string::npos, page == 2) << page;
        EXPECT_EQ(text.find("page"), std::string::npos) << page;
    }

    // Pictures per page, from pdfimages' listing: 2, 2 and 1.
    const std::string list = pdf.images();
    std::map<int, int> perPage;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        int page = 0;
        // Only listing lines that start with a page number and have type "image" are counted,
        // which skips the header and any mask rows.
        if (std::sscanf(line.c_str(), "%d", &page) == 1 && line.find(" image ") != std::string::npos)
            ++perPage[page];
    }
    EXPECT_EQ(perPage, (std::map<int, int>{{2, 2}, {3, 2}, {4, 1}})) << list;
    // The lone last picture keeps the half-page box of a pair: as tall as the JPEG of page 3,
    // both 300 pixels high, so it shows at the same resolution.
    std::map<int, std::set<int>> jpegPpi;
    std::istringstream rows(list);
    while (std::getline(rows, line)) {
        int page = 0, ppi = 0;
        char encoding[16] = {};
        // The conversions skip columns to read the page, the encoding and the last ppi column of
        // each listing line.
        if (std::sscanf(line.c_str(), "%d %*d %*s %*d %*d %*s %*d %*d %15s %*s %*d %*d %*d %d", &page,
                        encoding, &ppi) == 3 &&
            std::string(encoding) == "jpeg")
            jpegPpi[page].insert(ppi);
    }
    // Page 4 must show exactly one resolution, equal to page 3's, so the lone picture is scaled
    // like the pictures in a pair.
    EXPECT_EQ(jpegPpi[4].size(), 1u) << list;
    EXPECT_EQ(jpegPpi[4], jpegPpi[3]) << list;

    const auto images = pdf.extractedImages();
    std::vector<QByteArray> jpegs;
    for (const auto& image : images)
        if (image.startsWith("\xFF\xD8")) jpegs.push_back(image);
    ASSERT_EQ(jpegs.size(), 4u);
    // Each source JPEG must appear byte for byte among the extracted files; the PNG is skipped
    // because it is re-encoded.
    for (const auto& [id, bytes] : pictures) {
        if (!bytes.startsWith("\xFF\xD8")) continue;
        EXPECT_NE(std::find(jpegs.begin(), jpegs.end(), bytes), jpegs.end());
    }
}

// Each page of a receipt of several pages gets its place among the receipts, labelled with its
// page; a receipt of one page is labelled as before.
TEST_F(PdfReport, EveryPageOfAReceiptIsShownAndLabelled) {
    Report report = usdReport();
    std::map<std::string, QByteArray> pictures;
    const std::string invoice = report.items[0].id;
    for (int page = 1; page <= 3; ++page)
        pictures[receiptPageKey(invoice, page)] = test::picture(300, 420, "jpeg", 0x112233 * page);
    pictures[report.items[1].id] = test::picture(300, 400, "jpeg");
    const PdfFile pdf(test::buildPdf(report, pictures));
    ASSERT_TRUE(pdf.qpdfCheck());
    // One report page plus two receipt pages hold the four pictures.
    ASSERT_EQ(pdf.pageCount(), 3);
    const std::string receipts = squeezed(pdf.pageText(2) + pdf.pageText(3));
    expectInOrder(receipts, {"Receipt 1, page 1 of 3", "Receipt 1, page 2 of 3", "Receipt 1, page 3 of 3",
                             "2. Taxi Two"});
    // Only the three page labels contain "page", because receipt pages have no footer.
    EXPECT_EQ(count(receipts, "page"), 3u);
    std::size_t jpegs = 0;
    for (const auto& image : pdf.extractedImages()) jpegs += image.startsWith("\xFF\xD8");
    EXPECT_EQ(jpegs, 4u);
}

// A till roll gets a page of its own and that page's height, so its print stays as readable as
// the photos beside which it would otherwise shrink; the receipts keep the table's order.
TEST_F(PdfReport, ATallReceiptFillsAPageOfItsOwn) {
    Report report = usdReport();
    report.items.clear();
    std::map<std::string, QByteArray> pictures;
    // The second picture is 400 by 3000 pixels, far taller than the 300 by 400 photos.
    const QSize sizes[] = {{300, 400}, {400, 3000}, {300, 400}, {300, 400}};
    for (int i = 0; i < 4; ++i) {
        report.items.push_back(expense("2026-02-0" + std::to_string(i + 1), "Shop " + std::to_string(i + 1), "USD", "1"));
        pictures[report.items.back().id] =
            test::picture(sizes[i].width(), sizes[i].height(), "jpeg", 0x203040 * (i + 1));
    }
    const PdfFile pdf(test::buildPdf(report, pictures));
    ASSERT_TRUE(pdf.qpdfCheck());
    // The pages are expected as: the report, Shop 1 alone, Shop 2's tall receipt, and then Shops 3
    // and 4 together.
    ASSERT_EQ(pdf.pageCount(), 4);
    EXPECT_NE(squeezed(pdf.pageText(2)).find("1. Shop 1"), std::string::npos);
    EXPECT_NE(squeezed(pdf.pageText(3)).find("2. Shop 2"), std::string::npos);
    EXPECT_NE(squeezed(pdf.pageText(4)).find("4. Shop 4"), std::string::npos);

    std::map<int, std::vector<std::pair<int, int>>> heightAndPpi;  // per page
    std::istringstream rows(pdf.images());
    std::string line;
    while (std::getline(rows, line)) {
        int page = 0, height = 0, ppi = 0;
        // Reads the page, the pixel height and the last ppi column of each listing line.
        if (std::sscanf(line.c_str(), "%d %*d %*s %*d %d %*s %*d %*d %*s %*s %*d %*d %*d %d", &page, &height, &ppi) == 3)
            heightAndPpi[page].push_back({height, ppi});
    }
    ASSERT_EQ(heightAndPpi[2].size(), 1u);  // the photo before it keeps its half page
    ASSERT_EQ(heightAndPpi[3].size(), 1u);
    EXPECT_EQ(heightAndPpi[4].size(), 2u);
    const auto [height, ppi] = heightAndPpi[3][0];
    EXPECT_EQ(height, 3000);
    // Drawn over most of the page's 762 points of content, at the JPEG's own pixels.
    EXPECT_GT(height * 72.0 / ppi, 700.0) << pdf.images();
}

// The document handed over in pieces is whole; each picture is asked for and
// held only while its page is drawn, and a sink that refuses a piece ends the build.
TEST_F(PdfReport, WrittenInPiecesWithEachPictureHeldOnlyForItsPage) {
    Report report = usdReport();
    std::map<std::string, QByteArray> pictures;
    // Comments after the start marker make each JPEG larger than one piece of output.
    const QByteArray comment = QByteArray("\xFF\xFE\xFF\xFF", 4) + QByteArray(0xFFFD, 'c');
    for (int i = 1; i <= 5; ++i) {
        report.items.push_back(expense("2026-02-0" + std::to_string(i), "Shop", "USD", "1"));
        const QByteArray jpeg = test::picture(100 + i, 150, "jpeg", 0x203040 * i);
        // The comment block is inserted five times after the first two bytes, which are the start
        // marker.
        pictures[report.items.back().id] = jpeg.left(2) + comment.repeated(5) + jpeg.mid(2);
    }
    int held = 0, mostHeld = 0, asked = 0;
    PdfReportBuilder builder(test::fontFiles(test::reportFonts()),
                             [&](const std::string& id) -> std::optional<PictureBytes> {
                                 const auto found = pictures.find(id);
                                 if (found == pictures.end()) return std::nullopt;
                                 ++asked;
                                 mostHeld = std::max(mostHeld, ++held);
                                 std::shared_ptr<const void> keeper(new int, [&held](const int* gone) {
                                     --held;
                                     delete gone;
                                 });
                                 return PictureBytes({found->second.constData(), std::size_t(found->second.size())},
                                                     std::move(keeper));
                             });
    builder.setCreationTime(std::chrono::sys_days{std::chrono::year{2026} / 3 / 4});

    std::string pieces;
    int pieceCount = 0;
    builder.write(report, [&](std::string_view bytes) {
        pieces.append(bytes);
        ++pieceCount;
        return true;
    });
    EXPECT_EQ(asked, 10);  // checked, then drawn
    // At most two pictures are alive at once, which fits the two pictures drawn on each receipt
    // page.
    EXPECT_EQ(mostHeld, 2);
    EXPECT_EQ(held, 0);
    // More than one piece proves that the output was streamed rather than handed over whole.
    EXPECT_GT(pieceCount, 1);
    // Only cairo's own creation date (the clock's seconds) may differ from a whole build.
    EXPECT_EQ(pieces.size(), builder.build(report).size());
    const PdfFile pdf(pieces);
    EXPECT_TRUE(pdf.qpdfCheck());
    const auto images = pdf.extractedImages();
    // Every padded JPEG must come back unchanged from the streamed file.
    for (const auto& [id, bytes] : pictures)
        EXPECT_NE(std::find(images.begin(), images.end(), bytes), images.end()) << id;

    std::size_t taken = 0;
    // A sink that returns false once 100,000 bytes are taken must make write throw, and every
    // picture it asked for must still be released.
    EXPECT_THROW(builder.write(report,
                               [&taken](std::string_view bytes) {
                                   taken += bytes.size();
                                   return taken < 100'000;
                               }),
                 PdfBuildError);
    EXPECT_EQ(held, 0);
}

TEST_F(PdfReport, LongNotesRunOnOverPages) {
    Report report = usdReport();
    // 110 lines, each ending in a newline, stay within the length checked next.
    for (int i = 1; i <= 110; ++i) report.notes += "Note line " + std::to_string(i) + "\n";
    ASSERT_LE(report.notes.size(), 1500u);  // the longest notes a report keeps
    const PdfFile pdf(test::buildPdf(report));
    ASSERT_TRUE(pdf.qpdfCheck());
    const int pages = pdf.pageCount();
    ASSERT_GE(pages, 2);
    const std::string text = squeezed(pdf.text());
    // Each note line is sought after the previous one, so the lines keep their order across pages,
    // and the employee's signature line must follow the last.
    std::size_t at = text.find("Note line 1\n");
    for (int i = 2; i <= 110 && at != std::string::npos; ++i)
        at = text.find("\nNote line " + std::to_string(i) + "\n", at);
    EXPECT_NE(at, std::string::npos);
    EXPECT_NE(text.find("Employee: Ada Byron", at), std::string::npos);
    for (int page = 1; page <= pages; ++page)
        EXPECT_NE(pdf.pageText(page).find("page " + std::to_string(page) + " of " + std::to_string(pages)),
                  std::string::npos);
}

TEST_F(PdfReport, UnreadableReceiptPictureFailsTheWholeBuild) {
    const QByteArray jpeg = test::picture(200, 300, "jpeg");
    // Plain text, a JPEG cut in half, a bare GIF header, a truncated PNG and empty bytes.
    const QByteArray damaged[] = {
        QByteArray("not a picture"),
        jpeg.left(jpeg.size() / 2),  // cut short inside its pixels
        QByteArray("GIF89a\x01\x00\x01\x00", 10),
        test::picture(20, 20, "png").left(40),
        QByteArray(),
    };
    for (const QByteArray& bytes : damaged) {
        Report report = usdReport();
        // The first expense gets a good JPEG, so only the second picture can fail the build; the
        // hex of its first bytes labels any failure.
        EXPECT_THROW(test::buildPdf(report, {{report.items[0].id, jpeg}, {report.items[1].id, bytes}}),
                     PdfBuildError)
            << bytes.left(12).toHex().toStdString();
    }
}

TEST_F(PdfReport, LogoIsScaledIntoItsBoxOrLeftOut) {
    struct Case {
        QByteArray logo;      // the picture's bytes
        std::string base64;   // the report's logo text; from `logo` when empty
        int pixelsPerInch;    // how pdfimages sees it; 0 when there is no logo
        bool unchanged;       // embedded byte for byte
    };
    const QByteArray wide = test::picture(560, 92, "jpeg");  // wider than 140 × 46: 140 points wide
    const QByteArray square = test::picture(92, 92, "png");  // taller: 46 points high
    // A 560-pixel JPEG drawn 140 points wide gives 560 × 72 / 140 = 288 ppi, and a 92-pixel PNG
    // drawn 46 points high gives 144. Bad base64 or bytes that are not a picture leave the logo
    // out.
    const Case cases[] = {
        {wide, "", 288, true},
        {square, "", 144, false},
        {QByteArray(), "not*base64", 0, false},
        {QByteArray("plain text, not a picture"), "", 0, false},
    };
    for (const Case& c : cases) {
        Report report = usdReport();
        report.logo = c.base64.empty() ? c.logo.toBase64().toStdString() : c.base64;
        const PdfFile pdf(test::buildPdf(report));
        ASSERT_TRUE(pdf.qpdfCheck());
        const std::string list = pdf.images();
        const auto images = pdf.extractedImages();
        if (c.pixelsPerInch == 0) {
            EXPECT_TRUE(images.empty()) << list;
            continue;
        }
        ASSERT_EQ(images.size(), 1u) << list;
        // pdfimages lists x-ppi and y-ppi side by side, and both must equal the expected value.
        EXPECT_NE(list.find(" " + std::to_string(c.pixelsPerInch) + "   " +
                            std::to_string(c.pixelsPerInch) + " "),
                  std::string::npos)
            << list;
        // The JPEG is embedded byte for byte, while the PNG is decoded and embedded again.
        EXPECT_EQ(images[0] == c.logo, c.unchanged);
    }
}

TEST_F(PdfReport, ReportWithoutExpensesHasTitleRowAndZeroTotals) {
    Report report = makeEmpty();
    const PdfFile pdf(test::buildPdf(report));
    ASSERT_TRUE(pdf.qpdfCheck());
    EXPECT_EQ(pdf.pageCount(), 1);
    const std::string text = squeezed(pdf.text());
    for (const char* piece : {"Expense report\nEXP-0001\n", "# Date Vendor / note Category Amount\n",
                              "Total expenses $0.00\n", "Amount to reimburse $0.00\n",
                              "EXP-0001 · page 1 of 1"})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
    // No line may start with "1 ", so the table has no rows.
    EXPECT_EQ(text.find("\n1 "), std::string::npos);
}


// Every kind of PNG keeps its colours and its transparency: 8 and 16 bits, gray, palette,
// interlaced, with and without alpha. The embedded pixels and their mask are read back.
TEST_F(PdfReport, PngReceiptsKeepTheirColoursAndTransparency) {
    const QColor colour(0x33, 0x66, 0xAA, 0x80);
    const struct {
        const char* what;
        QImage::Format format;
        bool interlaced;
        int alpha;  // the mask's value; -1 when there is none
    } cases[] = {
        {"RGB", QImage::Format_RGB32, false, -1},
        {"RGBA", QImage::Format_ARGB32, false, 0x80},
        {"RGBA, 16 bits", QImage::Format_RGBA64, false, 0x80},
        {"RGB, interlaced", QImage::Format_RGB32, true, -1},
        {"gray", QImage::Format_Grayscale8, false, -1},
        {"gray, 16 bits", QImage::Format_Grayscale16, false, -1},
        {"palette", QImage::Format_Indexed8, false, -1},
    };
    for (const auto& c : cases) {
        QImage image(48, 32, QImage::Format_ARGB32);
        // The cases without alpha fill with the opaque colour, so that no mask is expected for
        // them.
        image.fill(c.alpha < 0 ? QColor(colour.rgb()) : colour);
        image = image.convertToFormat(c.format);
        // Reading the pixel back after conversion gives the colour as the format stores it, e.g. a
        // gray level for the gray cases.
        const QRgb expected = image.pixel(24, 16);  // as the format holds the colour
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setOptimizedWrite(c.interlaced);
        // Only the interlaced case asks the writer for a progressive file.
        if (c.interlaced) writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(image)) << c.what;

        Report report = usdReport();
        const PdfFile pdf(test::buildPdf(report, {{report.items[0].id, png}}));
        const auto images = pdf.extractedImages();
        // A PNG with alpha comes back as two images: the pixels and then their mask.
        ASSERT_EQ(images.size(), c.alpha < 0 ? 1u : 2u) << c.what << "\n" << pdf.images();
        const QImage pixels = QImage::fromData(images[0]);
        ASSERT_EQ(pixels.size(), QSize(48, 32)) << c.what;
        const QRgb seen = pixels.pixel(24, 16);
        // The red, green and blue differences at the centre may add up to at most 3.
        EXPECT_LE(std::abs(qRed(seen) - qRed(expected)) + std::abs(qGreen(seen) - qGreen(expected)) +
                      std::abs(qBlue(seen) - qBlue(expected)),
                  3)
            << c.what << ": " << std::hex << seen;
        if (c.alpha >= 0) {
            // The mask's gray level at the centre must equal the alpha within 1.
            EXPECT_NEAR(qGray(QImage::fromData(images[1]).pixel(24, 16)), c.alpha, 1) << c.what;
        }
    }
}

}  // namespace
}  // namespace cw
