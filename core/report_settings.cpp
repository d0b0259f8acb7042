/*
 * Fills the ProductSettings that the generic controller is built from: fixed names and a history
 * limit, plus the report model's functions for reading, making, checking and rendering a report.
 */
#include "report_settings.h"

#include "export_delivery.h"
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
    settings.leftOutOnReading = expensesLeftOut;
    settings.makeEmpty = makeEmpty;
    settings.makeSample = makeSample;
    settings.makeNext = makeNext;
    settings.makeDuplicate = makeDuplicate;
    settings.check = checkReport;
    settings.renderDocument = renderReportPdf;
    return settings;
}

}  // namespace cw
