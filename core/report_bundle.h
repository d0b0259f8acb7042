// The report bundle, for sending a report on (to an accountant): one zip file holding the PDF
// report, the CSV and every receipt picture, each picture named by its line and vendor.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "pdf_report_io.h"
#include "report_model.h"

namespace cw {

// The zip could not be made; the message is the archive library's, in English.
class BundleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name of a receipt page in the bundle: "receipts/003-corner-bakery.jpg" for the third line
// of the report's table (in date order, as the PDF numbers them), "...-p2.jpg" for a later page;
// "receipt" stands for a vendor whose name gives no letters or digits.
std::string bundledPictureName(std::size_t line, std::string_view vendor, int page);

// The zip's bytes: "<slug>.pdf", "<slug>.csv" (slug: fileSlug of the report number) and the
// receipt pictures `pictures` gives for each line under receiptPageKey, pages until the first
// missing. Every file is stored as it is, uncompressed. Throws BundleError.
std::string reportBundle(const Report& report, std::string_view pdf, std::string_view csv,
                         const ReceiptPictureLookup& pictures);

}  // namespace cw
