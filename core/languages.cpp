/*
 * Keeps the fixed list of interface languages and switches the application to one of them.
 * applyLanguage installs the string table, the default QLocale and Qt's own translations, and only
 * then announces the change through the CurrentLanguage singleton. setLanguage then stores the
 * choice, and loadLanguageAtStart prefers a stored choice over the system's locales.
 */
#include "languages.h"

#include "plugin_registry.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <array>
#include <memory>

namespace cw {
namespace {

const std::array<LanguageOption, 17>& options() {
    // Entries without a fourth value take the structure's default decimal mark; the first entry is
    // the fallback for any unknown code.
    static const std::array<LanguageOption, 17> Options{{
        {"en", "English", false},
        {"ar", "العربية", true},
        {"bn", "বাংলা", false},
        {"de", "Deutsch", false, DecimalMark::Comma},
        {"es", "Español", false, DecimalMark::Comma},
        {"fr", "Français", false, DecimalMark::Comma},
        {"hi", "हिन्दी", false},
        {"id", "Bahasa Indonesia", false, DecimalMark::Comma},
        {"ja", "日本語", false},
        {"ko", "한국어", false},
        {"pt", "Português", false, DecimalMark::Comma},
        {"ru", "Русский", false, DecimalMark::Comma},
        {"sw", "Kiswahili", false},
        {"tr", "Türkçe", false, DecimalMark::Comma},
        {"ur", "اردو", true},
        {"vi", "Tiếng Việt", false, DecimalMark::Comma},
        {"zh", "中文", false},
    }};
    return Options;
}

const LanguageOption* findOption(QStringView code) {
    for (const auto& option : options()) {
        if (option.code == code) return &option;
    }
    return nullptr;
}

// Qt's own texts (standard buttons, context menus) in the same language; one translator at a
// time, replaced on every change.
void installQtTranslations(const QLocale& locale) {
    static std::unique_ptr<QTranslator> installed;
    // The old translator is removed before the new one is loaded, so a failed load leaves Qt's
    // texts untranslated rather than in the previous language.
    if (installed) QCoreApplication::removeTranslator(installed.get());
    installed.reset();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    // The translator is kept only when installation succeeds; otherwise it is destroyed when this
    // returns.
    if (QCoreApplication::installTranslator(translator.get())) installed = std::move(translator);
}

}  // namespace

std::span<const LanguageOption> languageOptions() { return options(); }

const LanguageOption& languageOption(QStringView code) {
    const auto* option = findOption(code);
    return option ? *option : options().front();
}

QString systemLanguage(const QStringList& preferredLocales) {
    for (const auto& name : preferredLocales) {
        const QLocale locale(name);
        // Names Qt cannot parse come out as the C locale and are passed over; the first name whose
        // language is in the list wins, so fr_CA gives fr.
        if (locale.language() == QLocale::C) continue;
        const auto code = QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
        if (findOption(code)) return code;
    }
    return QStringLiteral("en");
}

void CurrentLanguage::set(const LanguageOption& option) {
    // Options live in one static array, so the address identifies the language and changed is
    // emitted only on a real switch.
    if (&option == option_) return;
    option_ = &option;
    emit changed(option.code);
}

CurrentLanguage& currentLanguage() {
    static CurrentLanguage language;
    return language;
}

QCoro::Task<> applyLanguage(QString code) {
    const auto& option = languageOption(code);
    setCurrentStringTable(loadStringTable(option.code));
    const QLocale locale(option.code);
    QLocale::setDefault(locale);
    if (QCoreApplication::instance()) installQtTranslations(locale);
    // Announced last, so listeners already find the new string table and locale in place.
    currentLanguage().set(option);
    co_return;
}

QCoro::Task<> setLanguage(const PluginRegistry& plugins, QString code) {
    co_await applyLanguage(code);
    // Stores the resolved code, so an unknown code is saved as en.
    co_await plugins.writeSecure(QString::fromLatin1(LanguageKey), currentLanguage().code());
}

QCoro::Task<> loadLanguageAtStart(const PluginRegistry& plugins, QStringList preferredLocales) {
    const auto stored = co_await plugins.readSecure(QString::fromLatin1(LanguageKey));
    const QString code = stored ? *stored : systemLanguage(preferredLocales);
    co_await applyLanguage(code);
}

}  // namespace cw
