// Translations of the interface: every text the screens show is written in English, and that
// English text is the key under which a language's table holds its translation.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <utility>

namespace cw {

// English text to translated text; only entries whose translation is a non-empty text.
using StringTable = QHash<QString, QString>;

// Placeholder name to value, replaced as "{name}" in the order given.
using TranslateParams = QList<std::pair<QString, QVariant>>;

// The members of a translation asset's JSON object whose values are non-empty texts; an empty
// table when the bytes are not a JSON object.
StringTable parseStringTable(const QByteArray& json);

// The table of a language: empty for "en" and when the asset "assets/l10n/<code>.json" is
// missing or broken, so the screens fall back to English.
StringTable loadStringTable(QStringView code);

// The table of the current language (empty, that is English, until a language is applied).
const StringTable& currentStringTable();
void setCurrentStringTable(StringTable table);

QString translate(const StringTable& table, const QString& text, const TranslateParams& params = {});
// Through the current language's table.
QString translate(const QString& text, const TranslateParams& params = {});

}  // namespace cw
