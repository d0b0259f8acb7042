#include "pdf_report.h"

#include <cairo-pdf.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <set>
#include <span>
#include <vector>

#include "calendar.h"
#include "money.h"
#include "pdf_images.h"
#include "pdf_info.h"
#include "white_space.h"

namespace cw {
namespace {

using namespace pdf;

namespace colour {
constexpr Rgb Accent = rgb(0x0E7490);
constexpr Rgb Ink = rgb(0x152931);
constexpr Rgb Slate = rgb(0x657184);
constexpr Rgb Muted = rgb(0x8A96A7);
constexpr Rgb Panel = rgb(0xF5F8FA);
constexpr Rgb Rule = rgb(0xE4E9EF);
}  // namespace colour

namespace style {
constexpr TextStyle Title{Face::ExtraBold, 22, colour::Accent};
constexpr TextStyle ReportNumber{Face::SemiBold, 10, colour::Slate};
constexpr TextStyle Label{Face::ExtraBold, 6.5, colour::Muted, 1.1, true};
constexpr TextStyle HeaderValue{Face::SemiBold, 9.5, colour::Ink};
constexpr TextStyle TableTitle{Face::Bold, 7.5, colour::Slate};
constexpr TextStyle RowNumber{Face::Regular, 8.5, colour::Slate};
constexpr TextStyle Cell{Face::Regular, 8.5, colour::Ink};
constexpr TextStyle Converted{Face::SemiBold, 8.5, colour::Ink};
constexpr TextStyle CategoryName{Face::Regular, 8.5, colour::Ink};
constexpr TextStyle CategoryAmount{Face::SemiBold, 8.5, colour::Ink};
constexpr TextStyle Rate{Face::Regular, 8, colour::Slate};
constexpr TextStyle TotalsLabel{Face::Regular, 9, colour::Ink};
constexpr TextStyle TotalAmount{Face::SemiBold, 9, colour::Ink};
constexpr TextStyle BalanceLabel{Face::Bold, 10, colour::Ink};
constexpr TextStyle BalanceAmount{Face::ExtraBold, 12, colour::Accent};
constexpr TextStyle Notes{Face::Regular, 8.5, colour::Slate};
constexpr TextStyle SignatureLabel{Face::Regular, 8, colour::Slate};
constexpr TextStyle SignatureHint{Face::Regular, 7, colour::Muted};
constexpr TextStyle Footer{Face::Regular, 7, colour::Muted};
constexpr TextStyle ReceiptsHeading{Face::ExtraBold, 14, colour::Accent};
constexpr TextStyle Caption{Face::SemiBold, 8.5, colour::Ink};
}  // namespace style

constexpr PageFormat ReportPage{595.28, 841.89, 40, 40, 40, 44};
constexpr PageFormat ReceiptPage{595.28, 841.89, 40, 40, 40, 40};
// Room between the last line of the body and the footer line.
constexpr double FooterGap = 8;
constexpr double CellPadding = 5;
constexpr double NumberColumnWidth = 20;
// Space after each line of the category list.
constexpr double CategoryLineGap = 3;
constexpr std::size_t ReceiptsPerPage = 2;
// A picture more than this many times as tall as it is wide (a till roll) gets a page of its own
// and the page's whole height: in half a page its print would be too small to read.
constexpr int TallPictureRatio = 2;

// A receipt's picture is asked for and decoded only for its page and released once the page is
// written, so a build holds the files and pixels of at most one page's pictures.
struct ReceiptEntry {
    std::size_t number;
    const Expense* expense;
    bool tall = false;
    int page = 1;   // of a receipt of several pages
    int pages = 1;
};

// The receipt pages: in table order, two receipts to a page, a tall one alone on its page.
std::vector<std::span<const ReceiptEntry>> receiptPages(const std::vector<ReceiptEntry>& receipts) {
    std::vector<std::span<const ReceiptEntry>> pages;
    const std::span<const ReceiptEntry> all(receipts);
    for (std::size_t first = 0; first < all.size();) {
        std::size_t count = 1;
        while (!all[first].tall && count < ReceiptsPerPage && first + count < all.size() &&
               !all[first + count].tall)
            ++count;
        pages.push_back(all.subspan(first, count));
        first += count;
    }
    return pages;
}

// The values of one report that the pages print, worked out once.
struct ReportFacts {
    std::vector<const Expense*> sorted;
    bool multiCurrency = false;
};

ReportFacts factsOf(const Report& report) {
    ReportFacts facts;
    facts.sorted = expensesInDateOrder(report);
    for (const Expense& expense : report.items)
        if (expense.currency != report.reportCurrency) facts.multiCurrency = true;
    return facts;
}

std::string valueOrDash(std::string_view text) {
    const std::string_view trimmed = trim(text);
    return trimmed.empty() ? std::string("-") : std::string(trimmed);
}

std::string periodText(const Report& report) {
    if (report.periodFrom.empty() && report.periodTo.empty()) return "-";
    std::string text = report.periodFrom.empty() ? std::string() : displayDate(report.periodFrom);
    if (!report.periodTo.empty()) text += " - " + displayDate(report.periodTo);
    return text;
}

double roundedAmount(const Expense& expense) { return round2(parseAmount(expense.amount)); }

// Builds the blocks of one document against one Pango context.
class Composer {
public:
    explicit Composer(PangoContext* context) : context_(context) {}

    std::unique_ptr<Text> text(const std::string& content, const TextStyle& textStyle,
                               Align align = Align::Left) const {
        return std::make_unique<Text>(context_, content, textStyle, align);
    }

    BlockPtr titleRow(const Report& report, const PictureSource& logo) const {
        auto titleColumn = std::make_unique<Column>();
        titleColumn->add(text("Expense report", style::Title))
            .space(4)
            .add(text(report.reportNumber, style::ReportNumber));
        auto row = std::make_unique<Row>(0, VAlign::Top);
        row->add(Width::share(1), std::move(titleColumn));
        if (logo.surface)
            row->add(Width::fixed(140), std::make_unique<Picture>(logo, 46, Picture::Place::TopRight));
        return row;
    }

    BlockPtr headerBox(const Report& report) const {
        auto first = std::make_unique<Row>(0, VAlign::Centre);
        first->add(Width::share(1), headerItem("Employee", valueOrDash(report.employee)))
            .add(Width::share(1), headerItem("Department", valueOrDash(report.department)))
            .add(Width::share(1), headerItem("Period", periodText(report)));
        auto second = std::make_unique<Row>(0, VAlign::Centre);
        second->add(Width::share(2), headerItem("Purpose", valueOrDash(report.purpose)))
            .add(Width::share(1), headerItem("Approver", valueOrDash(report.approver)));
        auto rows = std::make_unique<Column>();
        rows->add(std::move(first)).space(10).add(std::move(second));
        return std::make_unique<Box>(BoxStyle{Edges::all(12), colour::Panel, std::nullopt, 6},
                                     std::move(rows));
    }

    BlockPtr expenseTable(const Report& report, const ReportFacts& facts) const {
        // The "#" column is 20 points wide, or as wide as its widest number needs (three digits
        // do not fit in 20).
        std::vector<std::unique_ptr<Text>> numbers;
        double numberWidth = NumberColumnWidth - 2 * CellPadding;
        for (std::size_t i = 0; i < facts.sorted.size(); ++i) {
            numbers.push_back(text(std::to_string(i + 1), style::RowNumber));
            numbers.back()->keepOnOneLine();
            numberWidth = std::max(numberWidth, numbers.back()->naturalWidth());
        }
        std::vector<TableColumn> columns = {
            {Width::fixed(numberWidth + 2 * CellPadding), Align::Left},
            {Width::fixed(72), Align::Left},
            {Width::share(3), Align::Left},   {Width::share(2), Align::Left},
            {Width::share(2), Align::Right},
        };
        std::vector<std::string> titles = {"#", "Date", "Vendor / note", "Category",
                                           facts.multiCurrency ? "Amount paid" : "Amount"};
        if (facts.multiCurrency) {
            columns.push_back({Width::share(2), Align::Right});
            titles.push_back("In " + report.reportCurrency);
        }
        auto table = std::make_unique<Table>(
            columns, TableStyle{CellPadding, colour::Panel, colour::Rule, 0.6});

        std::vector<BlockPtr> titleRow;
        for (std::size_t c = 0; c < titles.size(); ++c)
            titleRow.push_back(text(titles[c], style::TableTitle, columns[c].align));
        table->addRow(std::move(titleRow));

        for (std::size_t i = 0; i < facts.sorted.size(); ++i) {
            const Expense& expense = *facts.sorted[i];
            std::string vendor = valueOrDash(expense.vendor);
            if (const auto note = trim(expense.note); !note.empty()) vendor += "\n" + std::string(note);
            std::vector<BlockPtr> cells;
            cells.push_back(std::move(numbers[i]));
            cells.push_back(text(expense.date.empty() ? "-" : displayDate(expense.date), style::Cell));
            cells.push_back(text(vendor, style::Cell));
            cells.push_back(text(expense.category, style::Cell));
            cells.push_back(text(formatMoney(roundedAmount(expense), expense.currency), style::Cell,
                                 Align::Right));
            if (facts.multiCurrency)
                cells.push_back(text(formatMoney(convertedAmount(report, expense).value_or(0),
                                                 report.reportCurrency),
                                     style::Converted, Align::Right));
            table->addRow(std::move(cells));
        }
        return table;
    }

    BlockPtr summaryRow(const Report& report, const ReportFacts& facts) const {
        auto row = std::make_unique<Row>(30, VAlign::Top);
        row->add(Width::share(1), summaryColumn(report, facts))
            .add(Width::share(1), totalsBox(report));
        return row;
    }

    // The one paragraph that may run on over pages (notes can hold many lines), its heading
    // kept with its first line.
    BlockPtr notes(std::string_view notes) const {
        auto heading = std::make_unique<Column>();
        heading->add(text("Notes", style::Label)).space(4);
        auto paragraph = text(std::string(notes), style::Notes, Align::Justify);
        paragraph->breakBetweenLines();
        return std::make_unique<Headed>(std::move(heading), std::move(paragraph));
    }

    BlockPtr signatureBlock(const Report& report) const {
        auto row = std::make_unique<Row>(40, VAlign::Top);
        row->add(Width::share(1), signature("Employee", report.employee))
            .add(Width::share(1), signature("Approved by", report.approver));
        return row;
    }

    std::unique_ptr<Text> footer(const Report& report, int page, int pageCount) const {
        return text(report.reportNumber + " · page " + std::to_string(page) + " of " +
                        std::to_string(pageCount),
                    style::Footer, Align::Right);
    }

private:
    BlockPtr headerItem(const char* label, const std::string& value) const {
        auto item = std::make_unique<Column>();
        item->add(text(label, style::Label)).space(3).add(text(value, style::HeaderValue));
        // Keeps a long value clear of the next column.
        return std::make_unique<Box>(BoxStyle{Edges{0, 0, 10, 0}, std::nullopt, std::nullopt, 0},
                                     std::move(item));
    }

    BlockPtr line(const std::string& label, const TextStyle& labelStyle, const std::string& amount,
                  const TextStyle& amountStyle) const {
        auto row = std::make_unique<Row>(8, VAlign::Centre);
        row->add(Width::share(1), text(label, labelStyle))
            .add(Width::natural(), text(amount, amountStyle, Align::Right));
        return row;
    }

    BlockPtr summaryColumn(const Report& report, const ReportFacts& facts) const {
        auto column = std::make_unique<Column>();
        column->add(text("By category", style::Label)).space(5);
        for (const auto& [category, amount] : categoryTotals(report)) {
            column->add(line(category, style::CategoryName,
                             formatMoney(amount, report.reportCurrency), style::CategoryAmount));
            column->space(CategoryLineGap);
        }
        if (!facts.multiCurrency) return column;

        // Rate lines keep the pitch of the category lines, though their type is smaller.
        const double rateGap = text("", style::CategoryName)->height(-1) + CategoryLineGap -
                               text("", style::Rate)->height(-1);

        column->space(8).add(text("Exchange rates used", style::Label)).space(5);
        std::set<std::string> foreign;
        for (const Expense* expense : facts.sorted)
            if (expense->currency != report.reportCurrency) foreign.insert(expense->currency);
        for (const std::string& code : foreign) {
            if (code != *foreign.begin()) column->space(rateGap);
            // Only the preview meets a missing rate: exports require every rate.
            const auto rate = rateFor(report, code);
            column->add(text("1 " + code + " = " + (rate ? shortestNumberText(*rate) : "-") + " " +
                                 report.reportCurrency,
                             style::Rate));
        }
        return column;
    }

    BlockPtr totalsBox(const Report& report) const {
        const std::string& currency = report.reportCurrency;
        const double advance = round2(parseAmount(report.advance));
        const double difference = balance(report);
        auto rows = std::make_unique<Column>();
        rows->add(line("Total expenses", style::TotalsLabel, formatMoney(total(report), currency),
                       style::TotalAmount));
        if (advance > 0) {
            rows->space(4).add(line("Less advance received", style::TotalsLabel,
                                    "- " + formatMoney(advance, currency), style::TotalsLabel));
        }
        rows->space(7).add(std::make_unique<Rule>(1, colour::Rule)).space(7);
        rows->add(line(difference < 0 ? "Amount to return" : "Amount to reimburse",
                       style::BalanceLabel, formatMoney(std::fabs(difference), currency),
                       style::BalanceAmount));
        return std::make_unique<Box>(BoxStyle{Edges::all(10), std::nullopt, colour::Rule, 6},
                                     std::move(rows));
    }

    BlockPtr signature(const std::string& label, std::string_view name) const {
        const std::string_view trimmed = trim(name);
        auto column = std::make_unique<Column>();
        column->add(std::make_unique<Rule>(0.8, colour::Ink))
            .space(4)
            .add(text(trimmed.empty() ? label : label + ": " + std::string(trimmed),
                      style::SignatureLabel))
            .space(2)
            .add(text("Signature and date", style::SignatureHint));
        return column;
    }

    PangoContext* context_;
};

std::string captionOf(const ReceiptEntry& entry) {
    const Expense& expense = *entry.expense;
    const std::string_view vendor = trim(expense.vendor);
    std::string caption = std::to_string(entry.number) + ". " +
                          (vendor.empty() ? std::string("Receipt") : std::string(vendor)) + " · " +
                          (expense.date.empty() ? std::string() : displayDate(expense.date)) + " · " +
                          formatMoney(roundedAmount(expense), expense.currency);
    if (entry.pages > 1)
        caption += " · Receipt " + std::to_string(entry.number) + ", page " + std::to_string(entry.page) +
                   " of " + std::to_string(entry.pages);
    return caption;
}

// One receipt page: the heading on the first, then one or two entries sharing the height, or a
// tall one with all of it.
void drawReceiptPage(const Canvas& canvas, const Composer& composer, const ReceiptPictureLookup& pictures,
                     std::span<const ReceiptEntry> entries, bool first) {
    const PageFormat& page = ReceiptPage;
    const double width = page.contentWidth();
    double y = page.top;
    if (first) {
        auto heading = composer.text("Receipts", style::ReceiptsHeading);
        heading->draw(canvas, page.left, y, width);
        y += heading->height(width) + 8;
    }
    // Half the page each, also for a lone last receipt: it is shown at the size of the others.
    const double share = (page.top + page.contentHeight() - y) /
                         static_cast<double>(entries.front().tall ? 1 : ReceiptsPerPage);
    for (const ReceiptEntry& entry : entries) {
        // Cairo holds the surface, and through it the file's bytes, until the page is written.
        const auto bytes = pictures(receiptPageKey(entry.expense->id, entry.page));
        const PictureSource picture = bytes ? pictureSource(bytes->bytes, bytes->keeper) : PictureSource{};
        if (!picture.surface) throw PdfBuildError(receiptPictureProblem(PictureFault::Unreadable));
        auto caption = composer.text(captionOf(entry), style::Caption);
        const double captionHeight = caption->height(width);
        caption->draw(canvas, page.left, y, width);
        const double pictureHeight = share - 10 - captionHeight - 4;
        if (pictureHeight <= 0) throw PdfBuildError("A receipt does not fit on its page.");
        Picture(picture, pictureHeight, Picture::Place::Centre)
            .draw(canvas, page.left, y + captionHeight + 4, width);
        y += share;
    }
}

// Passes the writer's output on in pieces of at least PieceBytes (cairo writes an operator at a
// time), a picture's bytes straight from where they are, and keeps the last TailBytes, where the
// trailer is, for the information update.
class PdfOutput {
public:
    explicit PdfOutput(const PdfByteSink& sink) : sink_(sink) {}

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* output = static_cast<PdfOutput*>(closure);
        // Nothing may be thrown through cairo: a failure is kept and thrown after it returns.
        try {
            if (output->put({reinterpret_cast<const char*>(data), length})) return CAIRO_STATUS_SUCCESS;
        } catch (...) {
            output->failure_ = std::current_exception();
            output->refused_ = true;
        }
        return CAIRO_STATUS_WRITE_ERROR;
    }

    bool put(std::string_view bytes) {
        if (refused_) return false;
        length_ += bytes.size();
        keepTail(bytes);
        if (pending_.size() + bytes.size() <= PieceBytes) {
            pending_.append(bytes);
            return true;
        }
        if (!flush()) return false;
        if (bytes.size() < PieceBytes) {
            pending_.append(bytes);
            return true;
        }
        return pass(bytes);
    }

    bool flush() {
        const bool passed = pending_.empty() || pass(pending_);
        pending_.clear();
        return passed;
    }

    // Throws what stopped the output, if anything did.
    void check() const {
        if (failure_) std::rethrow_exception(failure_);
        if (refused_) throw PdfBuildError("The PDF could not be written.");
    }

    std::string_view tail() const { return tail_; }
    std::size_t length() const { return length_; }

private:
    static constexpr std::size_t PieceBytes = 256 * 1024;
    static constexpr std::size_t TailBytes = 16 * 1024;

    bool pass(std::string_view bytes) {
        refused_ = !sink_(bytes);
        return !refused_;
    }

    void keepTail(std::string_view bytes) {
        if (bytes.size() >= TailBytes) {
            tail_.assign(bytes.substr(bytes.size() - TailBytes));
            return;
        }
        tail_.append(bytes);
        if (tail_.size() > 2 * TailBytes) tail_.erase(0, tail_.size() - TailBytes);
    }

    const PdfByteSink& sink_;
    std::string pending_;
    std::string tail_;
    std::size_t length_ = 0;
    bool refused_ = false;
    std::exception_ptr failure_;
};

struct ContextRelease {
    void operator()(PangoContext* context) const { g_object_unref(context); }
};
struct CairoRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// The logo's picture, or none when it is absent, not Base64 or not a readable PNG or JPEG.
// `bytes` receives the decoded file, which a JPEG surface refers to.
PictureSource logoPicture(const std::string& logo, std::string& bytes) {
    if (logo.empty() || !isValidLogo(logo)) return {};
    gsize length = 0;
    guchar* decoded = g_base64_decode(logo.c_str(), &length);
    bytes.assign(reinterpret_cast<const char*>(decoded), length);
    g_free(decoded);
    return pictureSource(bytes);
}

// Receipt entries in table order, numbered by their row, one for each page of a receipt (its
// pages run until the first one missing); a picture whose header cannot be read or is over the
// size limit fails the whole build before anything is drawn.
std::vector<ReceiptEntry> receiptEntries(const ReportFacts& facts,
                                         const ReceiptPictureLookup& pictures) {
    std::vector<ReceiptEntry> receipts;
    for (std::size_t i = 0; i < facts.sorted.size() && pictures; ++i) {
        const Expense& expense = *facts.sorted[i];
        const std::size_t first = receipts.size();
        for (int page = 1;; ++page) {
            const auto bytes = pictures(receiptPageKey(expense.id, page));
            if (!bytes) break;
            const PictureHeader header = readPictureHeader(bytes->bytes);
            if (header.fault != PictureFault::None) throw PdfBuildError(receiptPictureProblem(header.fault));
            receipts.push_back({i + 1, &expense, header.height > TallPictureRatio * header.width, page, 1});
        }
        for (std::size_t entry = first; entry < receipts.size(); ++entry)
            receipts[entry].pages = int(receipts.size() - first);
    }
    return receipts;
}

// The report pages' blocks in their order.
FlowRun reportRun(const Composer& composer, const Report& report, const ReportFacts& facts,
                  const PictureSource& logo) {
    const double footerHeight = composer.footer(report, 1, 1)->height(ReportPage.contentWidth());
    FlowRun run(ReportPage, footerHeight + FooterGap);
    // The summary and the signatures move to a new page with at least the table's last row, and
    // notes between them keep their first line with the summary and their last with the
    // signatures: neither the totals nor the signatures ever start a page alone.
    const auto notes = trim(report.notes);
    run.add(composer.titleRow(report, logo))
        .add(std::make_unique<Space>(18))
        .add(composer.headerBox(report))
        .add(std::make_unique<Space>(16))
        .add(composer.expenseTable(report, facts), true)
        .add(std::make_unique<Space>(14))
        .add(composer.summaryRow(report, facts), true);
    if (!notes.empty()) {
        run.add(std::make_unique<Space>(14))
            .add(composer.notes(notes), true)
            .add(std::make_unique<Space>(14.17));
    }
    run.add(std::make_unique<Space>(34)).add(composer.signatureBlock(report));
    return run;
}

}  // namespace

PdfReportBuilder::PdfReportBuilder(pdf::FontFiles fonts, ReceiptPictureLookup pictures) :
    fonts_(fonts), pictures_(std::move(pictures)) {}

std::string PdfReportBuilder::build(const Report& report) const {
    std::string pdf;
    write(report, [&pdf](std::string_view bytes) {
        pdf.append(bytes);
        return true;
    });
    return pdf;
}

void PdfReportBuilder::write(const Report& report, const PdfByteSink& sink) const {
    static std::mutex oneAtATime;
    std::lock_guard lock(oneAtATime);

    // 1. What the pages print, and every picture read before anything is drawn.
    const ReportFacts facts = factsOf(report);
    const std::vector<ReceiptEntry> receipts = receiptEntries(facts, pictures_);
    std::string logoBytes;
    PictureSource logo = logoPicture(report.logo, logoBytes);

    // 2. A PDF surface writing to the sink; it is finished before the output goes.
    PdfOutput output(sink);
    Surface surface(cairo_pdf_surface_create_for_stream(&PdfOutput::write, &output, ReportPage.width,
                                                        ReportPage.height));
    std::unique_ptr<cairo_t, CairoRelease> cr(cairo_create(surface.get()));
    std::unique_ptr<PangoContext, ContextRelease> context(makeReportContext(fonts_));
    pango_cairo_update_context(cr.get(), context.get());
    const Canvas canvas{cr.get()};
    const Composer composer(context.get());

    // 3. The report pages, whose footers count the receipt pages too, then the receipt pages,
    //    each written out when it is done.
    FlowRun run = reportRun(composer, report, facts, logo);
    const int reportPages = run.paginate();
    const auto receiptPageList = receiptPages(receipts);
    const int pageCount = reportPages + static_cast<int>(receiptPageList.size());
    for (int page = 0; page < reportPages; ++page) {
        run.drawPage(canvas, page, *composer.footer(report, page + 1, pageCount));
        cairo_show_page(cr.get());
        output.check();
        // The logo is on the first page only: written out with it, its pixels go now.
        if (page == 0) logo.surface.reset();
    }
    for (std::size_t page = 0; page < receiptPageList.size(); ++page) {
        drawReceiptPage(canvas, composer, pictures_, receiptPageList[page], page == 0);
        cairo_show_page(cr.get());
        output.check();
    }
    cr.reset();
    cairo_surface_finish(surface.get());
    output.check();
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw PdfBuildError(cairo_status_to_string(cairo_surface_status(surface.get())));
    surface.reset();

    // 4. The information dictionary, as an update after the writer's own.
    const std::string update = pdf::infoUpdate(
        output.tail(), output.length(),
        {"Expense report " + report.reportNumber, report.employee, "Corvale Claimwright", "Corvale",
         createdAt_.value_or(std::chrono::system_clock::now())});
    if (!output.put(update) || !output.flush()) output.check();
}

}  // namespace cw
