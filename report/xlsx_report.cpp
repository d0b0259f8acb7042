/*
 * Builds the report as an .xlsx workbook and returns its bytes: libxlsxwriter writes it to a
 * temporary file, which is then read back. Workbook holds the library handle and the formats every
 * sheet shares, and makes one money format per currency and weight. writeHeader, writeExpenses,
 * writeTotals and writeCategories then fill the two sheets in that order. The header's returned
 * row decides where the table starts, and the table's TableRows feed the SUM and SUMIF formulas of
 * the totals and the categories sheet. The workbook must be closed before its file is read.
 */
#include "xlsx_report.h"

#include <xlsxwriter.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include "calendar.h"
#include "money.h"
#include "utf16.h"

namespace cw {
namespace {

// The categories sheet's SUMIF formulas refer to this sheet as "Expenses!", so renaming it changes
// those formulas too.
constexpr const char* ExpensesSheet = "Expenses";
constexpr const char* CategoriesSheet = "Categories";

// Column letters of the expense table, in the order of its titles.
enum Column : lxw_col_t { Date, Vendor, Category, Currency, Amount, Tax, Rate, Converted, Note, Receipt };

// A cell reference such as "H12" for a 0-based row and column.
std::string cell(lxw_row_t row, lxw_col_t column) {
    // One letter per column, so this holds only for columns 0 to 25. Row 11 and column Converted
    // (7) give "H12".
    return std::string(1, char('A' + column)) + std::to_string(row + 1);
}

std::string range(lxw_row_t first, lxw_row_t last, lxw_col_t column) { return cell(first, column) + ":" + cell(last, column); }

// The money format of a currency: its symbol before the amount, thousands grouped, two decimals.
std::string moneyFormat(std::string_view code) {
    // Double quotes are dropped because the symbol goes inside a quoted literal of the number
    // format; a symbol S gives "S" followed by #,##0.00.
    std::string symbol;
    for (const char c : currencySymbol(code)) {
        if (c == '"') continue;
        symbol += c;
    }
    return "\"" + symbol + "\"#,##0.00";
}

class Workbook {
public:
    explicit Workbook(const std::string& path) {
        lxw_workbook_options options{};
        // With constant_memory off, cells are held in memory until the workbook closes, so sheets
        // and columns may be written in any order.
        options.constant_memory = LXW_FALSE;
        book_ = workbook_new_opt(path.c_str(), &options);
        // All three shared formats are made once here and used by every sheet of this workbook.
        if (!book_) throw XlsxError("the workbook could not be started");
        bold_ = workbook_add_format(book_);
        format_set_bold(bold_);
        date_ = workbook_add_format(book_);
        format_set_num_format(date_, "yyyy-mm-dd");
        rate_ = workbook_add_format(book_);
        format_set_num_format(rate_, "0.######");
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    // Closes the workbook only when close() was not reached, for example after an exception.
    // close() nulls book_ before closing, so a failing close is never closed a second time here.
    ~Workbook() {
        if (book_) workbook_close(book_);
    }

    void close() {
        lxw_workbook* book = std::exchange(book_, nullptr);
        const lxw_error error = workbook_close(book);
        if (error != LXW_NO_ERROR) throw XlsxError(std::string("the workbook could not be written: ") + lxw_strerror(error));
    }

    lxw_worksheet* sheet(const char* name) { return workbook_add_worksheet(book_, name); }

    lxw_format* money(std::string_view code, bool strong = false) {
        // "!" marks the bold variant, so the plain and bold formats of one currency are separate
        // cached entries. The lookup is linear, over one entry per currency and weight used.
        const std::string key = std::string(code) + (strong ? "!" : "");
        for (const auto& [known, format] : money_)
            if (known == key) return format;
        lxw_format* format = workbook_add_format(book_);
        format_set_num_format(format, moneyFormat(code).c_str());
        if (strong) format_set_bold(format);
        money_.emplace_back(key, format);
        return format;
    }

    lxw_format* bold_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* rate_ = nullptr;

private:
    lxw_workbook* book_ = nullptr;
    std::vector<std::pair<std::string, lxw_format*>> money_;
};

void text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, std::string_view value, lxw_format* format = nullptr) {
    // Empty values leave the cell blank instead of writing an empty string.
    if (value.empty()) return;
    // The bytes pass through validUtf8 first, so invalid sequences are written as U+FFFD.
    const std::string valid = validUtf8(value);
    worksheet_write_string(sheet, row, column, valid.c_str(), format);
}

std::vector<const Expense*> byDate(const Report& report) {
    std::vector<const Expense*> ordered;
    for (const Expense& expense : report.items) ordered.push_back(&expense);
    // Compares the date texts, so ISO dates sort by day and empty dates come first. stable_sort
    // keeps the report's own order among lines with equal dates.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Expense* a, const Expense* b) { return a->date < b->date; });
    return ordered;
}

// The header fields, one label and value a row, above the table.
lxw_row_t writeHeader(Workbook& book, lxw_worksheet* sheet, const Report& report) {
    // The period is blank only when both sides are empty; with only a start, it reads as that
    // start followed by " - ".
    const std::string period = report.periodFrom.empty() && report.periodTo.empty()
                                   ? std::string()
                                   : report.periodFrom + " - " + report.periodTo;
    const std::pair<const char*, std::string> fields[] = {
        {"Expense report", report.reportNumber}, {"Employee", report.employee},
        {"Department", report.department},       {"Approver", report.approver},
        {"Purpose", report.purpose},             {"Period", period},
        {"Report currency", report.reportCurrency},
    };
    lxw_row_t row = 0;
    for (const auto& [label, value] : fields) {
        text(sheet, row, 0, label, book.bold_);
        text(sheet, row, 1, value);
        ++row;
    }
    // Seven fields fill rows 0 to 6; one blank row is left, so the table's titles land on row 8.
    return row + 1;
}

struct TableRows {
    lxw_row_t first = 0;  // the first expense's row
    lxw_row_t last = 0;   // the last expense's row; first - 1 when there are none
};

TableRows writeExpenses(Workbook& book, lxw_worksheet* sheet, const Report& report, lxw_row_t row) {
    const std::string converted = "Amount (" + report.reportCurrency + ")";
    const char* titles[] = {"Date", "Vendor", "Category", "Currency", "Amount", "Tax", "Rate", converted.c_str(), "Note", "Receipt"};
    for (lxw_col_t column = 0; column < std::size(titles); ++column) text(sheet, row, column, titles[column], book.bold_);
    // Freezes the rows down to the titles, so they stay in view while scrolling.
    worksheet_freeze_panes(sheet, row + 1, 0);
    // Taken from the item count before the loop. With titles on row 8 and three items, first is 9
    // and last is 11; with none, last is 8, one below first.
    const TableRows rows{row + 1, row + lxw_row_t(report.items.size())};
    for (const Expense* expense : byDate(report)) {
        ++row;
        // A date that parses becomes a real spreadsheet date; any other text is kept as typed.
        if (const auto date = parseIsoDate(expense->date)) {
            lxw_datetime value{date->year, date->month, date->day, 0, 0, 0};
            worksheet_write_datetime(sheet, row, Date, &value, book.date_);
        } else {
            text(sheet, row, Date, expense->date);
        }
        text(sheet, row, Vendor, expense->vendor);
        text(sheet, row, Category, expense->category);
        text(sheet, row, Currency, expense->currency);
        lxw_format* paid = book.money(expense->currency);
        worksheet_write_number(sheet, row, Amount, round2(parseAmount(expense->amount)), paid);
        worksheet_write_number(sheet, row, Tax, round2(parseAmount(expense->tax)), paid);
        // Rate and converted amount stay blank when the report has no rate for the line's
        // currency, and SUM skips blank cells.
        if (const auto rate = rateFor(report, expense->currency)) worksheet_write_number(sheet, row, Rate, *rate, book.rate_);
        if (const auto amount = convertedAmount(report, *expense))
            worksheet_write_number(sheet, row, Converted, *amount, book.money(report.reportCurrency));
        text(sheet, row, Note, expense->note);
        text(sheet, row, Receipt, expense->receipt);
    }
    return rows;
}

// Total, advance and balance under the table, each total a formula over the cells above with
// its value stored beside it for readers that do not recalculate.
void writeTotals(Workbook& book, lxw_worksheet* sheet, const Report& report, TableRows rows) {
    // One blank row is left between the last expense and the totals.
    const lxw_row_t totalRow = rows.last + 2;
    const double totalValue = total(report);
    const double advance = round2(parseAmount(report.advance));
    const double difference = balance(report);
    lxw_format* money = book.money(report.reportCurrency, true);
    text(sheet, totalRow, Rate, "Total expenses", book.bold_);
    // An empty table gets "=0", because the range would otherwise run upward from first to last.
    const std::string sum = rows.last < rows.first ? "=0" : "=SUM(" + range(rows.first, rows.last, Converted) + ")";
    worksheet_write_formula_num(sheet, totalRow, Converted, sum.c_str(), money, totalValue);
    text(sheet, totalRow + 1, Rate, "Advance received", book.bold_);
    worksheet_write_number(sheet, totalRow + 1, Converted, advance, money);
    // The label follows the sign of balance(), while the formula always shows the magnitude of
    // total minus advance.
    text(sheet, totalRow + 2, Rate, difference < 0 ? "Amount to return" : "Amount to reimburse", book.bold_);
    const std::string owed = "=ABS(" + cell(totalRow, Converted) + "-" + cell(totalRow + 1, Converted) + ")";
    // The cached value, the magnitude of balance(), is what readers that do not recalculate show.
    worksheet_write_formula_num(sheet, totalRow + 2, Converted, owed.c_str(), money, std::fabs(difference));
}

void writeCategories(Workbook& book, lxw_worksheet* sheet, const Report& report, TableRows rows) {
    text(sheet, 0, 0, "Category", book.bold_);
    text(sheet, 0, 1, "Total (" + report.reportCurrency + ")", book.bold_);
    lxw_format* money = book.money(report.reportCurrency);
    // Each category row sums the Expenses converted column wherever the category column matches
    // this row's name in column A.
    const std::string sheetName = std::string(ExpensesSheet) + "!";
    lxw_row_t row = 0;
    for (const auto& [category, amount] : categoryTotals(report)) {
        ++row;
        text(sheet, row, 0, category);
        const std::string sum = rows.last < rows.first
                                    ? "=0"
                                    : "=SUMIF(" + sheetName + range(rows.first, rows.last, Category) + "," + cell(row, 0) +
                                          "," + sheetName + range(rows.first, rows.last, Converted) + ")";
        worksheet_write_formula_num(sheet, row, 1, sum.c_str(), money, amount);
    }
    text(sheet, row + 1, 0, "Total expenses", book.bold_);
    // Sums the category rows 1 to row in column B; without categories, it writes "=0".
    const std::string sum = row == 0 ? "=0" : "=SUM(" + range(1, row, 1) + ")";
    worksheet_write_formula_num(sheet, row + 1, 1, sum.c_str(), book.money(report.reportCurrency, true), total(report));
    worksheet_set_column(sheet, 0, 0, 24, nullptr);
    worksheet_set_column(sheet, 1, 1, 16, nullptr);
}

// A private file for the library to write to: libxlsxwriter writes workbooks only to a path.
class TemporaryPath {
public:
    TemporaryPath() {
        // The X pattern is filled in by mkstemps; the suffix length of 5 keeps ".xlsx" at the end
        // of the name.
        std::string pattern = (std::filesystem::temp_directory_path() / "claimwright-XXXXXX.xlsx").string();
        const int fd = mkstemps(pattern.data(), 5);
        if (fd < 0) throw XlsxError("no temporary file for the workbook");
        ::close(fd);
        path_ = pattern;
    }
    TemporaryPath(const TemporaryPath&) = delete;
    TemporaryPath& operator=(const TemporaryPath&) = delete;
    // The file is removed when this object goes, on exceptions as well.
    ~TemporaryPath() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

std::string xlsxReport(const Report& report) {
    const TemporaryPath file;
    {
        Workbook book(file.path());
        lxw_worksheet* expenses = book.sheet(ExpensesSheet);
        lxw_worksheet* categories = book.sheet(CategoriesSheet);
        const TableRows rows = writeExpenses(book, expenses, report, writeHeader(book, expenses, report));
        writeTotals(book, expenses, report, rows);
        writeCategories(book, categories, report, rows);
        worksheet_set_column(expenses, Date, Date, 12, nullptr);
        worksheet_set_column(expenses, Vendor, Vendor, 28, nullptr);
        worksheet_set_column(expenses, Category, Category, 20, nullptr);
        worksheet_set_column(expenses, Amount, Converted, 14, nullptr);
        worksheet_set_column(expenses, Note, Receipt, 28, nullptr);
        book.close();
    }
    std::ifstream in(file.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Checked after the copy, so a file that could not be opened or read throws instead of
    // returning partial bytes.
    if (!in) throw XlsxError("the workbook could not be read back");
    return bytes.str();
}

}  // namespace cw
