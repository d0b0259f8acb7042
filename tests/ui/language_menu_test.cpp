#include "language_menu.h"

#include "keychain_store.h"
#include "languages.h"
#include "plugin_registry.h"
#include "theme.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace cw {
namespace {

class LanguageMenuTest : public testing::Test {
protected:
    void TearDown() override { QCoro::waitFor(applyLanguage("en")); }
};

QAction* languageAction(const LanguageMenu& menu, const QString& code) {
    for (auto* action : menu.choices()->actions())
        if (action->data().toString() == code) return action;
    return nullptr;
}

TEST_F(LanguageMenuTest, NamesEveryLanguageInItsOwnWordsAndChecksTheCurrentOne) {
    QCoro::waitFor(applyLanguage("de"));
    const PluginRegistry plugins;
    const LanguageMenu menu(plugins);
    EXPECT_EQ(menu.toolTip(), "Sprache");
    EXPECT_EQ(menu.accessibleName(), "Sprache");
    EXPECT_FALSE(menu.icon().isNull());
    const auto actions = menu.choices()->actions();
    ASSERT_EQ(actions.size(), qsizetype(languageOptions().size()));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const auto& option = languageOptions()[std::size_t(i)];
        EXPECT_EQ(actions[i]->text(), option.name);
        EXPECT_EQ(actions[i]->isChecked(), option.code == "de") << option.code.toStdString();
    }
    // Japanese is named with Japanese Han shapes whatever the interface language.
    EXPECT_EQ(languageAction(menu, "ja")->font().families().front(), "Noto Sans CJK JP");
}

// The 17 rows keep one column, each check mark beside its own language, and the whole menu fits
// below the top bar of a window 720 high (and within the short offscreen screen).
TEST_F(LanguageMenuTest, KeepsOneColumnThatFitsBelowTheTopBarOfASmallWindow) {
    applyTheme(ThemeMode::Light);
    const PluginRegistry plugins;
    LanguageMenu button(plugins);
    QMenu& menu = *button.choices();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    menu.popup(screen.topLeft());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const auto actions = menu.actions();
    for (auto* action : actions) {
        EXPECT_EQ(menu.actionGeometry(action).x(), menu.actionGeometry(actions.front()).x()) << action->text().toStdString();
        EXPECT_EQ(menu.actionGeometry(action).height(), MenuRowHeight) << action->text().toStdString();
    }
    EXPECT_LE(menu.height(), screen.height());
    EXPECT_LE(menu.height(), 720 - 60);
    menu.close();
}

// The choice goes into a real keyring: only in the private one scripts/with-keyring starts.
TEST_F(LanguageMenuTest, UrduTurnsTheLayoutRightToLeftAndIsUsedAtTheNextStart) {
    if (qEnvironmentVariable("CW_TEST_KEYRING") != "1") GTEST_SKIP() << "needs scripts/with-keyring";
    PluginRegistry plugins;
    plugins.registerSecureStore(std::make_unique<KeychainStore>(
        "claimwright-test-menu-" + QString::number(QCoreApplication::applicationPid())));
    {
        LanguageMenu menu(plugins);
        languageAction(menu, "ur")->trigger();
    }
    EXPECT_EQ(currentLanguage().code(), "ur");

    // The choice is written after it is applied; wait until the store holds it.
    QElapsedTimer waited;
    waited.start();
    std::optional<QString> stored;
    while (stored != "ur" && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        stored = QCoro::waitFor(plugins.readSecure(LanguageKey));
    }
    EXPECT_EQ(stored, "ur");

    QCoro::waitFor(applyLanguage("en"));
    QCoro::waitFor(loadLanguageAtStart(plugins, {"de-DE", "en-US"}));
    EXPECT_EQ(currentLanguage().code(), "ur");
    EXPECT_TRUE(currentLanguage().option().rightToLeft);
}

}  // namespace
}  // namespace cw
