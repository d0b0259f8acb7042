/*
 * Keeps one process-wide table and looks English texts up in it. An exact entry wins. Failing
 * that, when no parameters are given and the table is not empty, the text's first number is
 * replaced by "{n}", that form is looked up, and the number is put back into the translation.
 * Parameters are filled in afterwards, in the order given. Loading reads a language's asset and
 * keeps only the members whose values are non-empty strings.
 */
#include "string_table.h"

#include "asset_bundle.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace cw {
namespace {

// Function-local static built on first use, so translating before any setCurrentStringTable sees
// an empty table and returns the English text.
StringTable& current() {
    static StringTable table;
    return table;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The first run of a digit followed by digits, commas and points: the one number a message
// carries, e.g. the 3 of "Expenses (3)". Returns its start and length.
std::optional<std::pair<qsizetype, qsizetype>> firstNumber(const QString& text) {
    for (qsizetype start = 0; start < text.size(); ++start) {
        if (!isAsciiDigit(text[start])) continue;
        qsizetype end = start + 1;
        // The run may end in a comma or point: "Step 3." gives start 5 and length 2, so the "{n}"
        // form looked up is "Step {n}".
        while (end < text.size() && (isAsciiDigit(text[end]) || text[end] == u',' || text[end] == u'.'))
            ++end;
        return std::pair{start, end - start};
    }
    return std::nullopt;
}

// A message with one number is found by its "{n}" form when it has no entry of its own.
std::optional<QString> translateByNumber(const StringTable& table, const QString& text) {
    const auto number = firstNumber(text);
    if (!number) return std::nullopt;
    const auto [start, length] = *number;
    // e.g. "Expenses (3)" is looked up as "Expenses ({n})"; a translation "Dépenses ({n})" gives
    // "Dépenses (3)", and every "{n}" in it takes the number.
    const auto found = table.constFind(QString(text).replace(start, length, QStringLiteral("{n}")));
    if (found == table.constEnd()) return std::nullopt;
    return QString(*found).replace(QStringLiteral("{n}"), text.mid(start, length));
}

}  // namespace

StringTable parseStringTable(const QByteArray& json) {
    const auto document = QJsonDocument::fromJson(json);
    StringTable table;
    if (!document.isObject()) return table;
    const auto object = document.object();
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (member->isString() && !member->toString().isEmpty()) table.insert(member.key(), member->toString());
    }
    return table;
}

StringTable loadStringTable(QStringView code) {
    // English texts are the keys themselves, so no asset is read.
    if (code == u"en") return {};
    const auto bytes = readAsset(("assets/l10n/" + code.toString() + ".json").toStdString());
    if (!bytes) return {};
    return parseStringTable(QByteArray::fromStdString(*bytes));
}

const StringTable& currentStringTable() { return current(); }

void setCurrentStringTable(StringTable table) { current() = std::move(table); }

QString translate(const StringTable& table, const QString& text, const TranslateParams& params) {
    QString result = text;
    if (const auto found = table.constFind(text); found != table.constEnd()) {
        result = *found;
    } else if (params.isEmpty() && !table.isEmpty()) {
        if (auto byNumber = translateByNumber(table, text)) return *byNumber;
    }
    // Runs whether or not an entry was found, so untranslated English still gets its placeholders.
    // A value containing "{x}" can be replaced again by a later parameter named x.
    for (const auto& [name, value] : params) result.replace('{' + name + '}', value.toString());
    return result;
}

QString translate(const QString& text, const TranslateParams& params) {
    return translate(current(), text, params);
}

}  // namespace cw
