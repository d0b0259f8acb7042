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

// The files the program was started with, then those a later start hands over while the first
// batch still runs: each batch in turn, into the restored draft.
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
    const auto receiptFile = [&](const QString& name, const std::vector<std::string>& lines) {
        QFile file(home.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::textPdf(lines));
        return home.filePath(name).toStdString();
    };
    const auto cafe = receiptFile("Café receipt.pdf", {"CAFE LUMEN", "2024-03-05", "Latte 4.50", "TOTAL 4.50"});
    const auto taxi = receiptFile("Taxi receipt.pdf", {"CITY TAXI", "2024-03-06", "TOTAL 12.00"});

    PluginRegistry plugins;
    {
        AppRoot root(plugins, {cafe});
        plugins.openFiles({taxi});  // handed over by a later start before the draft is back
        Report draft;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && (draft = storedDraft()).items.size() < 2)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

        EXPECT_EQ(draft.reportNumber, "EXP-0042");
        ASSERT_EQ(draft.items.size(), 2u);
        EXPECT_EQ(draft.items[0].receipt, "Café receipt.pdf");
        EXPECT_EQ(draft.items[0].amount, "4.50");
        EXPECT_EQ(draft.items[1].receipt, "Taxi receipt.pdf");
    }
    plugins.openFiles({taxi});  // no window to take them: they wait, and nothing breaks
    qunsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace cw
