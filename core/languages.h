// The interface languages, the choice of one at start-up and from the Language menu, and the
// current language that the screens follow.
#pragma once

#include "string_table.h"
#include "typed_number.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <span>

namespace cw {

class PluginRegistry;

struct LanguageOption {
    QString code;  // two lower-case letters
    QString name;  // in the language itself, as the menu shows it
    bool rightToLeft = false;
    // How the language writes the decimal mark; it decides how a typed "1,234" is read.
    DecimalMark decimalMark = DecimalMark::Point;
};

// The secure-store key that remembers the language the user chose.
inline constexpr auto LanguageKey = "cv.lang.v1";

// The 17 languages in the order of the Language menu; English first.
std::span<const LanguageOption> languageOptions();
// The entry of a code; English for a code not in the list.
const LanguageOption& languageOption(QStringView code);

// The first of the system's preferred locales whose language is one of ours (withdrawn codes
// such as "in" and "iw" read as their replacements), or "en".
QString systemLanguage(const QStringList& preferredLocales);

// The current language as an observable value: "en" until start-up has chosen one.
class CurrentLanguage : public QObject {
    Q_OBJECT
public:
    const LanguageOption& option() const { return *option_; }
    QString code() const { return option_->code; }
    void set(const LanguageOption& option);

signals:
    void changed(const QString& code);

private:
    const LanguageOption* option_ = &languageOptions().front();
};

CurrentLanguage& currentLanguage();

// Loads the code's string table and Qt's own translations, sets the locale and makes the code
// current. A code not in the list gives English.
QCoro::Task<> applyLanguage(QString code);
// The Language menu's choice: applied, then remembered in the secure store when it can be.
QCoro::Task<> setLanguage(const PluginRegistry& plugins, QString code);
// The remembered language, or else the system's.
QCoro::Task<> loadLanguageAtStart(const PluginRegistry& plugins, QStringList preferredLocales);

}  // namespace cw
