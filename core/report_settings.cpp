#include "report_settings.h"

#include "calendar.h"
#include "export_delivery.h"
#include "money.h"
#include "numbering.h"
#include "report_check.h"

namespace cw {

ProductSettings<Report> reportSettings() {
    ProductSettings<Report> settings;
    settings.slug = "claimwright";
    settings.productName = "Claimwright";
    settings.kind = "report";
    settings.historyLimit = 12;
    settings.fromJson = [](const nlohmann::ordered_json& object) { return reportFromJson(object); };
    settings.makeEmpty = makeEmpty;
    settings.makeSample = makeSample;
    settings.makeNext = makeNext;
    settings.makeDuplicate = makeDuplicate;
    settings.check = checkReport;
    settings.renderDocument = renderReportPdf;
    return settings;
}

template <class Doc>
void AppController<Doc>::addExpense() {
    if (roomForExpenses(report) == 0) {
        errorText = ExpenseLimitReached;
        notify();
        return;
    }
    report.items.push_back(makeExpense(today(), report.reportCurrency));
    markChanged();
}

template <class Doc>
void AppController<Doc>::removeExpense(const std::string& expenseId) {
    std::erase_if(report.items, [&](const Expense& expense) { return expense.id == expenseId; });
    receiptPictures.erase(expenseId);
    markChanged();
}

template <class Doc>
void AppController<Doc>::removeLogo() {
    report.logo.clear();
    scheduleSave();
}

template class AppController<Report>;

}  // namespace cw
