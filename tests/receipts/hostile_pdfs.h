// PDFs that attack the PDF engine rather than carry a receipt, written object by object: each is
// small on disk and costs the engine time or memory without bound, or is damaged or locked.
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

namespace cw::test {

struct HostilePdf {
    std::string name;
    QByteArray bytes;
};

// A page-tree node that lists itself among its kids.
QByteArray pageTreeCyclePdf();
// A page tree `levels` nodes deep above its one page.
QByteArray deepPageTreePdf(int levels);
// Form XObjects nested `levels` deep, each drawing the next `copies` times.
QByteArray nestedFormsPdf(int levels, int copies);
// One page whose text layer holds about `bytes` bytes of text.
QByteArray hugeTextPdf(int bytes);
// One page showing a gray image of side × side pixels whose data is a few bytes.
QByteArray hugeImagePdf(int side);
// A text PDF whose cross-reference table and its offset are garbage.
QByteArray brokenXrefPdf();
// A page whose catalogue's cross-reference entry has a negative offset: the engine crashes on it
// (found by fuzzing the worker).
QByteArray negativeOffsetPdf();

// The whole corpus: the files above at their hostile sizes and an encrypted receipt.
std::vector<HostilePdf> hostilePdfs();
// The same without the huge picture, whose outcome depends on the machine's speed (drawn blank,
// or stopped at the time limit), so that batch tests can count their lines.
std::vector<HostilePdf> batchHostilePdfs();

}  // namespace cw::test
