#include "opened_receipts.h"

#include "intake.h"

#include <QFile>
#include <QFileInfo>

namespace cw {
namespace {

// At most one byte over the intake's limit: enough for it to tell a file is too large without
// holding all of it.
std::optional<ReceiptFile> readOpenedFile(const std::string& path) {
    QFile in(QString::fromStdString(path));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = in.read(MaxReceiptFileBytes + 1);
    if (in.error() != QFileDevice::NoError) return std::nullopt;
    return ReceiptFile{QFileInfo(in).fileName().toStdString(), std::move(bytes)};
}

}  // namespace

QCoro::Task<void> addOpenedReceipts(ReportController& controller, std::vector<std::string> paths) {
    std::vector<ReceiptFile> files;
    std::string unreadable;
    for (const std::string& path : paths) {
        auto reading = runInBackground(readOpenedFile, path);
        std::optional<ReceiptFile> file = co_await std::move(reading);
        if (file)
            files.push_back(std::move(*file));
        else
            unreadable += QFileInfo(QString::fromStdString(path)).fileName().toStdString() + " could not be read. ";
    }
    try {
        auto adding = addReceipts(controller, std::move(files));
        co_await std::move(adding);
    } catch (const std::exception&) {
        // The batch ended early; its problems are already in the banner.
    }
    if (!unreadable.empty()) {
        unreadable.pop_back();
        controller.errorText = controller.errorText ? unreadable + " " + *controller.errorText : unreadable;
        controller.notify();
    }
}

}  // namespace cw
