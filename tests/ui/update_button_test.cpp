/*
 * Tests the update button against a local download server that answers one version file per slug.
 * Every button starts hidden; once the checks for all slugs have finished, only those whose answer
 * is newer than the running 1.0.4 are shown. A button built later reuses the known answer without
 * asking again. Its dialog closes on either choice, and only "Download update" hands a link to the
 * registered URL opener.
 */
#include "update_button.h"

#include "download_server.h"
#include "plugin_registry.h"
#include "theme.h"
#include "update_check.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace cw {
namespace {

using namespace std::chrono_literals;

// Returns the first button whose text is exactly `text`, or null when there is none.
QPushButton* dialogButton(QDialog& dialog, const QString& text) {
    for (auto* button : dialog.findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// Expected outcomes: "1.0.4+7" counts as the same version, "1.0" as older, and an answer delayed
// by 6100 ms leaves its button hidden.
TEST(UpdateButton, ShowsOnlyANewerVersionAndOffersItsDownload) {
    // Each answer under a slug of its own: the check asks once per slug and run.
    const std::tuple<QByteArray, QByteArray, std::chrono::milliseconds, bool> cases[] = {
        {"patch", "1.0.5", 0ms, true},      {"minor", "1.1", 0ms, true},
        {"major", "2", 0ms, true},          {"line-break", "1.0.5\n", 0ms, true},
        {"same", "1.0.4", 0ms, false},      {"same-build", "1.0.4+7", 0ms, false},
        {"shorter", "1.0", 0ms, false},     {"older", "0.9.9", 0ms, false},
        {"slow", "1.0.5", 6100ms, false},
    };
    QHash<QByteArray, DownloadServer::Answer> answers;
    for (const auto& [slug, body, delay, shown] : cases)
        answers.insert("/downloads/" + slug + ".version", {"200 OK", body, delay});
    DownloadServer server(answers);
    std::vector<QUrl> opened;
    PluginRegistry plugins;
    // Records each link instead of opening it; returning true reports the opening as done.
    plugins.registerUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });

    std::vector<std::unique_ptr<UpdateButton>> buttons;
    for (const auto& [slug, body, delay, shown] : cases) {
        buttons.push_back(std::make_unique<UpdateButton>(plugins, QString(slug), server.base()));
        EXPECT_TRUE(buttons.back()->isHidden()) << "while checking: " << slug.constData();
    }
    for (const auto& [slug, body, delay, shown] : cases) QCoro::waitFor(checkForUpdate(QString(slug), server.base()));
    // Lets queued notifications of the finished checks reach the buttons before their visibility
    // is read.
    QCoreApplication::processEvents();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto& [slug, body, delay, shown] = cases[i];
        EXPECT_EQ(!buttons[i]->isHidden(), shown) << slug.constData();
        EXPECT_EQ(buttons[i]->text(), "Update");
    }

    // A top bar built again shows the known answer at once and asks nothing more; in orange.
    QWidget bar;
    applyTheme(ThemeMode::Light);
    auto& rebuilt = *new UpdateButton(plugins, "line-break", server.base(), &bar);
    EXPECT_FALSE(rebuilt.isHidden());
    // Still one request for this slug, so the rebuilt button used the answer already known.
    EXPECT_EQ(server.requests("/downloads/line-break.version"), 1);
    rebuilt.ensurePolished();
    EXPECT_EQ(rebuilt.palette().color(QPalette::ButtonText), themePalette(ThemeMode::Light).update);

    QPointer<QDialog> dialog = rebuilt.openDialog();
    EXPECT_EQ(dialog->windowTitle(), "Update available");
    const auto* body = dialog->findChild<QLabel*>("dialogBody");
    EXPECT_EQ(body->text(),
              "Version 1.0.5 is ready. You are using version 1.0.4. Download it and install it over this one; your "
              "reports stay as they are.");
    dialogButton(*dialog, "Later")->click();
    // Runs the dialog's pending deferred deletion now, so the QPointer can be checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(opened.empty());

    dialog = rebuilt.openDialog();
    dialogButton(*dialog, "Download update")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    ASSERT_EQ(opened.size(), 1u);
    // The opener got the server's download folder, not the version file.
    EXPECT_EQ(opened[0], QUrl(server.base() + "/downloads/"));  // the download page on Linux
}

}  // namespace
}  // namespace cw
