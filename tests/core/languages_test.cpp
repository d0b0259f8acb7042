/*
 * Tests the translation layer: looking texts up in a string table and filling placeholders,
 * parsing tables, reading typed numbers by decimal mark, choosing a language from the system's
 * preferences, and applying a language with its table, QLocale, Qt's own translations, direction
 * and change signal. Remembering a choice goes through a PluginRegistry secure store, here a
 * KeychainStore. The keyring and bus tests run only in the environments ctest or
 * scripts/with-keyring set up and skip otherwise. The Languages fixture returns to English after
 * each test, so the global current language does not carry over.
 */
#include "keychain_store.h"
#include "languages.h"
#include "plugin_registry.h"
#include "string_table.h"

#include "asset_bundle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocale>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace cw {
namespace {

// Holds an empty translation and a non-text value, both ignored, so five of the seven entries
// count.
StringTable germanSample() {
    return parseStringTable(R"json({
        "Report number": "Abrechnungsnummer",
        "Expenses ({n})": "Ausgaben ({n})",
        "Page {n} of 2": "Seite {n} von 2",
        "Total {n}": "Summe {n}",
        "Update to {v} from {cur}": "Update auf {v} von {cur}",
        "Purpose": "",
        "Approver": 7
    })json");
}

// "Expenses (3)" has no entry, but its first number replaced by {n} gives "Expenses ({n})", which
// is found, and 3 is put back; in "Page 1 of 2" only the 1 is replaced. Giving params or using
// English skips this number step.
TEST(Translate, LooksUpTextsAndFillsPlaceholders) {
    const auto german = germanSample();
    const TranslateParams versions{{"v", "1.1.0"}, {"cur", "1.0.4"}};
    struct Case {
        const StringTable* table;
        QString text;
        TranslateParams params;
        QString shown;
    } const cases[] = {
        {&german, "Report number", {}, "Abrechnungsnummer"},
        {&german, "Employee", {}, "Employee"},                       // no entry: English
        {&german, "Purpose", {}, "Purpose"},                         // empty translation ignored
        {&german, "Approver", {}, "Approver"},                       // not a text: ignored
        {&german, "Expenses (3)", {}, "Ausgaben (3)"},               // found by its {n} form
        {&german, "Total 1,234.50", {}, "Summe 1,234.50"},           // digits, commas and points
        {&german, "Page 1 of 2", {}, "Seite 1 von 2"},               // only the first number
        {&german, "Expenses (3)", {{"x", "y"}}, "Expenses (3)"},     // params skip the number rule
        {&german, "Update to {v} from {cur}", versions, "Update auf 1.1.0 von 1.0.4"},
        {&german, "Count {n} and {n}", {{"n", 2}}, "Count 2 and 2"},  // non-text value, every place
        {nullptr, "Expenses (3)", {}, "Expenses (3)"},               // English: no number step
        {nullptr, "Update to {v} from {cur}", versions, "Update to 1.1.0 from 1.0.4"},
    };
    // An empty table stands for English.
    const StringTable english;
    for (const auto& c : cases) {
        EXPECT_EQ(translate(c.table ? *c.table : english, c.text, c.params), c.shown) << c.text.toStdString();
    }
}

// Anything but a JSON object, including broken or empty text, parses to an empty table.
TEST(StringTables, OnlyObjectsOfTextsCount) {
    EXPECT_EQ(germanSample().size(), 5);
    for (const char* broken : {"[\"Report\"]", "{\"Report\": ", "\"Report\"", ""}) {
        EXPECT_TRUE(parseStringTable(broken).isEmpty()) << broken;
    }
}

// A lone separator before three digits is read by the language's mark: "1,234" is 1.234 under a
// comma mark and 1234 under a point. "12,50" is always 12.50, in "1.234,56" the last separator is
// the decimal one, and "12.5.3" is refused.
TEST(LanguageOptions, TheDecimalMarkDecidesHowALoneSeparatorBeforeThreeDigitsIsRead) {
    // The languages that write a decimal comma; every other one writes a point.
    const QStringList comma = {"de", "es", "fr", "id", "pt", "ru", "tr", "vi"};
    for (const auto& option : languageOptions()) {
        const bool writesComma = comma.contains(option.code);
        const auto code = option.code.toStdString();
        EXPECT_EQ(storedNumberText("1,234", option.decimalMark), writesComma ? "1.234" : "1234") << code;
        EXPECT_EQ(storedNumberText("1.234", option.decimalMark), writesComma ? "1234" : "1.234") << code;
        EXPECT_EQ(storedNumberText("12,50", option.decimalMark), "12.50") << code;
        EXPECT_EQ(storedNumberText("1.234,56", option.decimalMark), "1234.56") << code;
        EXPECT_EQ(storedNumberText("12.5.3", option.decimalMark), std::nullopt) << code;
    }
}

// The region is dropped, so "pt-BR" gives "pt"; unoffered locales are skipped, and nothing
// offered, "C" or an empty list give "en".
TEST(SystemLanguage, TakesTheFirstPreferredLocaleWeOffer) {
    const std::pair<QStringList, QString> cases[] = {
        {{"de-DE", "fr-FR"}, "de"},
        {{"pt-BR"}, "pt"},
        {{"it-IT"}, "en"},
        {{"it-IT", "ar-EG"}, "ar"},
        {{"in-ID"}, "id"},  // withdrawn code for Indonesian
        {{"zh-Hans-CN"}, "zh"},
        {{"C"}, "en"},
        {{}, "en"},
    };
    for (const auto& [preferred, code] : cases) EXPECT_EQ(systemLanguage(preferred), code) << preferred.join(',').toStdString();
}

class Languages : public testing::Test {
protected:
    // Language tables and translations are read from the test assets.
    void SetUp() override { setAssetRoot(CW_TEST_ASSET_DIR); }
    void TearDown() override { QCoro::waitFor(applyLanguage("en")); }
};

TEST_F(Languages, ApplyingALanguageLoadsItsTableLocaleAndDirection) {
    // Counts changed signals: the two applies below must give exactly two.
    QSignalSpy changes(&currentLanguage(), &CurrentLanguage::changed);
    QCoro::waitFor(applyLanguage("de"));
    EXPECT_EQ(currentLanguage().code(), "de");
    EXPECT_EQ(translate("Language"), "Sprache");
    EXPECT_EQ(QLocale().language(), QLocale::German);
    // Qt's own texts follow: the German Qt translation is shipped by the system.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_FALSE(currentLanguage().option().rightToLeft);

    QCoro::waitFor(applyLanguage("ur"));
    EXPECT_TRUE(currentLanguage().option().rightToLeft);
    EXPECT_EQ(translate("Language"), "زبان");
    EXPECT_EQ(changes.count(), 2);
}

// Each applied language also swaps the Qt translation, so the same Qt text changes with it.
TEST_F(Languages, QtsOwnTextsFollowWhereTheSystemShipsThem) {
    // Debian's Qt translations cover ten of our languages; the others keep Qt's English.
    const std::pair<const char*, const char*> cases[] = {
        {"ar", "ألغِ"}, {"de", "Abbrechen"}, {"es", "Cancelar"}, {"fr", "Annuler"}, {"ja", "キャンセル"},
        {"ko", "취소"}, {"pt", "Cancelar"}, {"ru", "Отмена"}, {"tr", "İptal"}, {"zh", "取消"},
        {"bn", "Cancel"}, {"hi", "Cancel"}, {"id", "Cancel"}, {"sw", "Cancel"}, {"ur", "Cancel"}, {"vi", "Cancel"},
    };
    for (const auto& [code, cancel] : cases) {
        QCoro::waitFor(applyLanguage(code));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(cancel)) << code;
    }
}

// An unknown code falls back fully to English: code, empty table and Qt's English texts.
TEST_F(Languages, UnknownCodesGiveEnglish) {
    QCoro::waitFor(applyLanguage("de"));
    QCoro::waitFor(applyLanguage("xx"));
    EXPECT_EQ(currentLanguage().code(), "en");
    EXPECT_TRUE(currentStringTable().isEmpty());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    EXPECT_EQ(languageOption(u"xx").name, "English");
    EXPECT_EQ(languageOptions().size(), 17u);
}

// Each call builds a fresh registry on the same service, as a new start of the program would.
PluginRegistry keyringPlugins(const QString& service) {
    PluginRegistry plugins;
    plugins.registerSecureStore(std::make_unique<KeychainStore>(service));
    return plugins;
}

// Writes to a keyring: only in the private one scripts/with-keyring starts.
class WithKeyring : public Languages {
protected:
    // Skipped unless the private keyring is running, so a user's own keyring is never written.
    void SetUp() override {
        if (qEnvironmentVariable("CW_TEST_KEYRING") != "1") GTEST_SKIP() << "needs scripts/with-keyring";
        Languages::SetUp();
    }
    // Named by process and test, so runs and tests never read each other's stored choice.
    const QString service = "claimwright-test-" + QString::number(QCoreApplication::applicationPid()) + "-" +
                            testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(WithKeyring, AChosenLanguageIsRememberedOverTheSystemLanguage) {
    // Nothing is stored yet, so the first preferred system locale decides.
    QCoro::waitFor(loadLanguageAtStart(keyringPlugins(service), {"de-DE", "fr-FR"}));
    EXPECT_EQ(currentLanguage().code(), "de");  // nothing stored yet

    // setLanguage both applies and stores the choice.
    QCoro::waitFor(setLanguage(keyringPlugins(service), "ur"));
    EXPECT_EQ(currentLanguage().code(), "ur");

    // Back to English first, so the next check shows the stored "ur" winning over a German system.
    QCoro::waitFor(applyLanguage("en"));
    QCoro::waitFor(loadLanguageAtStart(keyringPlugins(service), {"de-DE"}));
    EXPECT_EQ(currentLanguage().code(), "ur");
    EXPECT_TRUE(currentLanguage().option().rightToLeft);
}

TEST_F(WithKeyring, AStoredCodeWeDoNotOfferStartsInEnglish) {
    const auto plugins = keyringPlugins(service);
    // A stored code that is not offered gives English, not the system's German.
    ASSERT_TRUE(QCoro::waitFor(plugins.writeSecure(LanguageKey, "xx")));
    QCoro::waitFor(loadLanguageAtStart(plugins, {"de-DE"}));
    EXPECT_EQ(currentLanguage().code(), "en");
}

// Run by ctest with the session bus switched off, as on a machine without a Secret Service.
TEST(WithoutBus, TheStoreFailsFastAndTheChoiceIsNotRemembered) {
    // ctest sets this address for the run without a bus.
    if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") != "disabled:") GTEST_SKIP() << "needs the bus switched off";
    setAssetRoot(CW_TEST_ASSET_DIR);
    const auto plugins = keyringPlugins("claimwright-test-no-bus");
    QElapsedTimer clock;
    clock.start();
    // The store fails, yet the choice still holds for this run; the next start falls back to the
    // system's French, all within a second.
    QCoro::waitFor(setLanguage(plugins, "de"));
    EXPECT_EQ(currentLanguage().code(), "de");  // holds for this run
    QCoro::waitFor(loadLanguageAtStart(plugins, {"fr-FR"}));
    EXPECT_EQ(currentLanguage().code(), "fr");  // the system language again
    EXPECT_LT(clock.elapsed(), 1000);
}

// Run by ctest with the session bus pointed at a socket that accepts and never answers, as when
// a bus cannot be started: every keyring call gives up at its own time limit.
TEST(SilentBus, EveryKeyringCallEndsAtItsTimeLimit) {
    // The socket path is the part after "unix:path=".
    const auto address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.startsWith("unix:path=") || !address.endsWith("silent-bus")) GTEST_SKIP() << "needs the silent bus";
    const auto path = address.mid(QStringLiteral("unix:path=").size());
    // Clears a socket file left by an earlier run, so listen can succeed.
    QLocalServer::removeServer(path);
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(path));

    PluginRegistry plugins;
    // Each keyring call here gives up after 500 ms.
    plugins.registerSecureStore(std::make_unique<KeychainStore>("claimwright-test-silent", std::chrono::milliseconds(500)));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(QCoro::waitFor(plugins.readSecure(LanguageKey)), std::nullopt);
    EXPECT_FALSE(QCoro::waitFor(plugins.writeSecure(LanguageKey, "de")));
    // The lower bound of 400 ms per call allows for timers ending early, the upper bound for slack
    // on a busy machine.
    EXPECT_GE(clock.elapsed(), 2 * 400);  // both calls waited (timers may end up to 5% early)
    EXPECT_LT(clock.elapsed(), 2 * 500 + 1000);
}

// With no secure store registered, reads give none, writes report failure and opening a link
// fails.
TEST(WithoutStore, ReadsGiveNoneAndWritesFail) {
    const PluginRegistry plugins;
    EXPECT_EQ(QCoro::waitFor(plugins.readSecure(LanguageKey)), std::nullopt);
    EXPECT_FALSE(QCoro::waitFor(plugins.writeSecure(LanguageKey, "de")));
    EXPECT_FALSE(plugins.openUrl(QUrl("https://example.com")));
}

}  // namespace
}  // namespace cw
