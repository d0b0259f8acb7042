/*
 * Counts report numbers up and builds new reports from an existing one or from fixed sample data.
 * makeNext and makeSample start from makeEmpty, while makeDuplicate starts from a JSON round trip
 * of the whole report. makeNext and makeDuplicate both call nextReportNumber, so both take the
 * following number.
 */
#include "numbering.h"

#include "money.h"

namespace cw {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string nextReportNumber(std::string_view number) {
    // An empty number is counted up from DefaultReportNumber, but a number with no digits at all
    // returns DefaultReportNumber itself.
    const std::string_view s = number.empty() ? DefaultReportNumber : number;
    // The last run of digits and the non-digits after it.
    std::size_t end = s.size();
    while (end > 0 && !isDigit(s[end - 1])) --end;
    if (end == 0) return std::string(DefaultReportNumber);
    std::size_t start = end;
    while (start > 0 && isDigit(s[start - 1])) --start;
    // For "R7-A" the scans stop at end 2 and start 1, giving "R" + "8" + "-A"; a run of all 9s
    // grows wider, so "EXP-0999" gives "EXP-1000".
    return std::string(s.substr(0, start)) + addOneToDigits(std::string(s.substr(start, end - start))) +
           std::string(s.substr(end));
}

Report makeNext(const Report& report) {
    Report next = makeEmpty();
    next.reportNumber = nextReportNumber(report.reportNumber);
    next.employee = report.employee;
    next.department = report.department;
    next.approver = report.approver;
    next.reportCurrency = report.reportCurrency;
    next.logo = report.logo;
    next.rates = report.rates;
    return next;
}

Report makeDuplicate(const Report& report) {
    Json object = toJson(report);
    // Going through JSON copies every field, expense ids included, so only the number needs
    // overwriting.
    object["reportNumber"] = nextReportNumber(report.reportNumber);
    // toJson always writes the logo as a string, so the read cannot fail.
    return *reportFromJson(object);
}

Report makeSample() {
    Report sample = makeEmpty();
    sample.reportNumber = "EXP-0007";
    sample.employee = "Sana Qureshi";
    sample.department = "Sales";
    sample.purpose = "Client visit, Dubai";
    sample.periodFrom = "2026-11-02";
    sample.periodTo = "2026-11-05";
    sample.approver = "Bilal Rahman";
    sample.reportCurrency = "USD";
    sample.advance = "200";
    // Amounts and rates stay texts, read later by parseAmount. USD is the report currency and
    // these two rates cover every other currency below, so missingRates finds none.
    sample.rates = {{"AED", "0.2723"}, {"PKR", "0.0036"}};

    struct Line {
        const char *date, *vendor, *category, *currency, *amount, *tax, *note;
    };
    const Line lines[] = {
        {"2026-11-02", "Emirates", "Travel", "USD", "612.40", "0", ""},
        {"2026-11-02", "Careem", "Transport", "AED", "86.50", "4.12", ""},
        {"2026-11-03", "Rove Downtown", "Lodging", "AED", "1260.00", "60.00", "3 nights"},
        {"2026-11-03", "Al Ustad Special Kabab", "Meals", "AED", "142.00", "6.76",
         "Dinner with client"},
        {"2026-11-05", "Daewoo Express", "Transport", "PKR", "4500", "0", ""},
    };
    for (const Line& line : lines) {
        Expense expense = makeExpense(line.date, line.currency);
        expense.vendor = line.vendor;
        expense.category = line.category;
        expense.amount = line.amount;
        expense.tax = line.tax;
        expense.note = line.note;
        sample.items.push_back(std::move(expense));
    }
    return sample;
}

}  // namespace cw
