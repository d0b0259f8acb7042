// The controller destroyed while its work waits on the disk, a worker or the receipt reader, as
// when the window closes with work in flight: the work, resuming later, must end without
// touching the freed controller. The program is built with AddressSanitizer, so any such touch
// fails the run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "add_receipts.h"
#include "asset_bundle.h"
#include "export_delivery.h"
#include "report_settings.h"
#include "test_pictures.h"

namespace cw {
namespace {

using test::drawReceipt;
using test::encoded;

// The export ends before it would ask where to save.
class NoDialogs final : public FileDialogs {
public:
    QCoro::Task<std::vector<PickedFile>> open(bool, std::vector<std::string>) override {
        co_return std::vector<PickedFile>{};
    }
    QCoro::Task<std::optional<std::string>> save(std::string, std::string, std::string, QByteArray) override {
        ADD_FAILURE() << "the export asked for a file after its controller was gone";
        co_return std::nullopt;
    }
};

NoDialogs noDialogs;

template <class T>
QCoro::Task<void> ended(QCoro::Task<T> work) {
    co_await std::move(work);
}

QCoro::Task<void> markEnd(QCoro::Task<void> work, std::shared_ptr<bool> end) {
    co_await std::move(work);
    *end = true;
}

QByteArray receiptPng() {
    return encoded(drawReceipt({"Corner Cafe", "2026-11-05", "TOTAL 12.50"}), "PNG");
}

struct Work {
    const char* name;
    std::function<QCoro::Task<void>(AppController<Report>&)> start;
};

const Work kinds[] = {
    {"RestoreReadingTheDraft", [](AppController<Report>& c) { return c.restore(); }},
    {"PreviewLoadingFonts", [](AppController<Report>& c) { return c.refreshPreview(); }},
    {"PreviewRendering",
     [](AppController<Report>& c) {
         QCoro::waitFor(c.loadFonts());
         return c.refreshPreview();
     }},
    {"DraftWrite", [](AppController<Report>& c) { return c.saveDraft(); }},
    {"SaveToHistory", [](AppController<Report>& c) { return ended(c.saveToHistory()); }},
    {"ReceiptBatch",
     [](AppController<Report>& c) {
         return ended(addReceipts(c, {{"receipt.png", receiptPng()}}));
     }},
    {"PdfExport",
     [](AppController<Report>& c) {
         return exportPdf(c, noDialogs, {[] { return true; }, [](const std::string&) {},
                                         [](const std::string&, const std::string&) {}});
     }},
    {"Logo",
     [](AppController<Report>& c) {
         return ended(c.setLogo(encoded(drawReceipt({"Logo"}, 300), "PNG")));
     }},
    // Takes back the sample loaded below.
    {"Undo", [](AppController<Report>& c) { return ended(c.undoLast()); }},
};

class ControllerTeardown : public ::testing::TestWithParam<Work> {};

TEST_P(ControllerTeardown, WorkResumingAfterTheControllerIsGoneEndsWithoutTouchingIt) {
    setAssetRoot(CW_TEST_ASSET_DIR);
    QTemporaryDir temp;
    auto controller =
        std::make_unique<AppController<Report>>(reportSettings(), temp.path().toStdString());
    // A complete report, so the export passes its check; its current-id write is left running.
    controller->loadSample();
    auto end = std::make_shared<bool>(false);
    auto watching = markEnd(GetParam().start(*controller), end);
    ASSERT_FALSE(*end) << "the work did not wait for anything";
    controller.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return *end; }, 60'000));
}

INSTANTIATE_TEST_SUITE_P(EachKindOfWork, ControllerTeardown, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cw
