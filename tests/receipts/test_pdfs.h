// PDFs made by the tests themselves with cairo: with a text layer, scanned (pictures of text
// only), of any page size and count, in plain colours, and encrypted with qpdf.
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

namespace cw::test {

struct PageSize {
    double width = 595.28;   // points
    double height = 841.89;
};

// Every page shows the same lines as real text.
QByteArray textPdf(const std::vector<std::string>& lines, int pages = 1, PageSize size = {});
// As above, one page of each size.
QByteArray textPdf(const std::vector<std::string>& lines, const std::vector<PageSize>& pages);
// One page holding a picture of the lines: no text layer.
QByteArray scannedPdf(const std::vector<std::string>& lines, PageSize size = {});
// Empty pages of the given sizes.
QByteArray blankPdf(const std::vector<PageSize>& pages);
// A page in four bands, left to right: pure red, green, blue, and nothing drawn (white).
QByteArray colourBandsPdf();
// A well-formed PDF without any page.
QByteArray pagelessPdf();
// The PDF encrypted so that it opens only with the user password.
QByteArray encryptedPdf(const QByteArray& pdf);

}  // namespace cw::test
