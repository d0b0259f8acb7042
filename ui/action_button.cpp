#include "action_button.h"

#include "icons.h"
#include "string_table.h"
#include "theme.h"

#include <QFontMetricsF>
#include <QStyleOptionButton>
#include <QtMath>
#include <QStylePainter>

namespace cw {
namespace {

inline constexpr int SymbolSize = 20;
inline constexpr int SymbolGap = 8;
// From the edge (its outline included) to the symbol or the label: a field's text stands where a
// text field's does.
inline constexpr int ButtonPadding = 16;
inline constexpr int FieldPadding = 9;

const char* objectNameOf(ActionButton::Kind kind) {
    switch (kind) {
    case ActionButton::Kind::Filled: return "filledButton";
    case ActionButton::Kind::Outlined: return "outlinedButton";
    case ActionButton::Kind::Text: return "textButton";
    case ActionButton::Kind::Danger: return "dangerButton";
    case ActionButton::Kind::Field: break;
    }
    return "fieldButton";
}

}  // namespace

ActionButton::ActionButton(Kind kind, const QString& english, std::string_view symbol, QWidget* parent)
    : QPushButton(translate(english), parent), kind_(kind), symbol_(symbol) {
    setObjectName(objectNameOf(kind));
    setAccessibleName(text());
    setFixedHeight(ControlHeight);
    setCursor(Qt::PointingHandCursor);
    if (kind != Kind::Filled && kind != Kind::Field) setFlat(true);
    setIconSize(QSize(SymbolSize, SymbolSize));
    if (!symbol_.empty()) {
        tintedFor_ = int(currentThemeMode());
        setIcon(themedIcon(symbol_, symbolColor()));
    }
}

void ActionButton::setShownText(const QString& text) {
    const QString name = accessibleName();
    setText(text);
    setAccessibleName(name);
}

QColor ActionButton::symbolColor() const {
    const auto& palette = currentThemePalette();
    switch (kind_) {
    case Kind::Filled: return palette.onAccent;
    case Kind::Outlined:
    case Kind::Text: return palette.accent;
    case Kind::Danger: return palette.danger;
    case Kind::Field: break;
    }
    return palette.mutedText;
}

int ActionButton::padding() const { return kind_ == Kind::Field ? FieldPadding : ButtonPadding; }

// The label's whole width, rounded up: rounded down, the last letter would not fit and the label
// would be cut.
int ActionButton::labelWidth() const { return qCeil(QFontMetricsF(font()).horizontalAdvance(text())); }

int ActionButton::contentWidth() const {
    const int symbolWidth = icon().isNull() ? 0 : SymbolSize + (text().isEmpty() ? 0 : SymbolGap);
    return symbolWidth + labelWidth();
}

ActionButton::Parts ActionButton::arranged() const {
    // Measured here rather than by Qt's label drawing, which centres a symbol and its label badly
    // right to left.
    const QRect contents = rect().adjusted(padding(), 0, -padding(), 0);
    const bool hasSymbol = !icon().isNull();
    const int labelWidth = this->labelWidth();
    const int symbolWidth = hasSymbol ? SymbolSize + (text().isEmpty() ? 0 : SymbolGap) : 0;
    const int needed = contentWidth();
    // Laid out left to right, then mirrored for right-to-left languages.
    int x = contents.x();
    if (kind_ != Kind::Field) x += std::max(0, (contents.width() - needed) / 2);
    Parts parts;
    if (hasSymbol) {
        parts.symbol = QRect(x, contents.y() + (contents.height() - SymbolSize) / 2, SymbolSize, SymbolSize);
        x += symbolWidth;
    }
    parts.label = QRect(x, contents.y(), std::min(labelWidth, contents.right() + 1 - x), contents.height());
    parts.symbol = QStyle::visualRect(layoutDirection(), rect(), parts.symbol);
    parts.label = QStyle::visualRect(layoutDirection(), rect(), parts.label);
    return parts;
}

QRect ActionButton::symbolRect() const { return arranged().symbol; }
QRect ActionButton::labelRect() const { return arranged().label; }

QSize ActionButton::sizeHint() const { return {contentWidth() + 2 * padding(), ControlHeight}; }

QSize ActionButton::minimumSizeHint() const {
    // A field-like button may be narrower than its text, which is then cut with an ellipsis.
    if (kind_ == Kind::Field) return {ControlHeight * 2, ControlHeight};
    return sizeHint();
}

void ActionButton::paintEvent(QPaintEvent*) {
    if (!symbol_.empty() && tintedFor_ != int(currentThemeMode())) {
        // The theme changed while the program runs: the symbol takes the new colours.
        tintedFor_ = int(currentThemeMode());
        setIcon(themedIcon(symbol_, symbolColor()));
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    const Parts parts = arranged();
    if (!parts.symbol.isNull())
        icon().paint(&painter, parts.symbol, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QString shown =
        parts.label.width() >= labelWidth() ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, parts.label.width());
    painter.drawText(parts.label, int(Qt::AlignVCenter | Qt::AlignLeading), shown);
}

}  // namespace cw
