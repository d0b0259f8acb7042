// Files the program is opened with become receipts of the restored draft.
#include "app_root.h"
#include "plugin_registry.h"
#include "report_controller.h"
#include "test_pdfs.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace cw {
namespace {

// The draft as the next start of the program would find it.
Report storedDraft() {
    ReportController reader(reportSettings());
    QCoro::waitFor(reader.restore());
    return reader.report;
}

TEST(OpenedReceipts, AreAddedToTheRestoredDraftThroughTheIntake) {
    QStandardPaths::setTestModeEnabled(false);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    {
        ReportController writer(reportSettings());
        writer.report.reportNumber = "EXP-0042";
        QCoro::waitFor(writer.saveDraft());
    }
    const QString receipt = home.filePath("Café receipt.pdf");
    QFile file(receipt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::textPdf({"CAFE LUMEN", "2024-03-05", "Latte 4.50", "TOTAL 4.50"}));
    file.close();

    PluginRegistry plugins;
    AppRoot root(plugins, {receipt.toStdString()});
    Report draft;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && (draft = storedDraft()).items.empty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    EXPECT_EQ(draft.reportNumber, "EXP-0042");
    ASSERT_EQ(draft.items.size(), 1u);
    EXPECT_EQ(draft.items[0].receipt, "Café receipt.pdf");
    EXPECT_EQ(draft.items[0].amount, "4.50");
    qunsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace cw
