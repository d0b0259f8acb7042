#include "choice_field.h"

#include "icons.h"
#include "string_table.h"
#include "theme.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace cw {
namespace {

inline constexpr int ChevronSize = 20;
// The characters a chooser is wide enough for, besides the room of an icon.
inline constexpr int ChooserCharacters = 3;
// Qt's gap after an item's icon, and its least text height in a chooser.
inline constexpr int IconGap = 4;
inline constexpr int LeastTextHeight = 14;

// Assistive tools hear the chooser by its label, like every other field, and its choice as its
// value; the one Qt gives a chooser on Linux names it by its choice. Pressing it, or asking for
// its menu, opens the list.
class ChooserAccessible : public QAccessibleWidget {
public:
    explicit ChooserAccessible(QComboBox* chooser) : QAccessibleWidget(chooser, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return widget()->accessibleName();
        if (kind == QAccessible::Value) return chooser()->currentText();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) chooser()->showPopup();
    }

private:
    QComboBox* chooser() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* chooserAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(Chooser::staticMetaObject.className()) && object && object->isWidgetType())
        return new ChooserAccessible(static_cast<QComboBox*>(object));
    return nullptr;
}

}  // namespace

Chooser::Chooser(QWidget* parent) : QComboBox(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(chooserAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFixedHeight(ControlHeight);
}

// The width of a few characters and an icon, as Qt's AdjustToMinimumContentsLengthWithIcon makes
// it, worked out here because setting that policy makes the list of choices at once.
QSize Chooser::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const QSize icon = iconSize();
    const QSize contents(ChooserCharacters * metrics.horizontalAdvance(QLatin1Char('X')) + icon.width() + IconGap,
                         std::max({qCeil(QFontMetricsF(metrics).height()), LeastTextHeight, icon.height()}) + 2);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
}

QSize Chooser::sizeHint() const { return minimumSizeHint(); }

bool Chooser::listMade() const { return findChild<QAbstractItemView*>() != nullptr; }

void Chooser::changeEvent(QEvent* event) {
    // Qt hands a new font (the style's, when the chooser is first polished) to the list of
    // choices, making the list to do so; a list not made yet takes it when it is made.
    if (event->type() == QEvent::FontChange && !listMade()) {
        fontWaiting_ = true;
        QWidget::changeEvent(event);
        return;
    }
    QComboBox::changeEvent(event);
}

void Chooser::showPopup() {
    // Rows styled from the palette: the default delegate draws the list like a menu and ignores
    // the style's rows. Set on the first opening, since setting it makes the list, and most
    // choosers of a long report are never opened.
    if (!rowsStyled_) {
        setItemDelegate(new QStyledItemDelegate(this));
        rowsStyled_ = true;
    }
    if (fontWaiting_) {
        fontWaiting_ = false;
        QEvent change(QEvent::FontChange);
        QComboBox::changeEvent(&change);
    }
    QComboBox::showPopup();
}

void Chooser::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    // The style draws no arrow; the icon set's chevron, in the text colour, stands
    // in its place (at the trailing side, which the style mirrors right to left).
    if (chevronMode_ != int(currentThemeMode())) {
        chevronMode_ = int(currentThemeMode());
        chevron_ = themedIcon("keyboard_arrow_down", currentThemePalette().text);
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    QPainter painter(this);
    chevron_.paint(&painter, QRect(arrow.center() - QPoint(ChevronSize / 2, ChevronSize / 2),
                                   QSize(ChevronSize, ChevronSize)),
                   Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

ChoiceField::ChoiceField(const QString& label, QWidget* parent) : QWidget(parent) {
    // Made inside the field in reading order, which is also the order assistive tools read.
    auto* caption = new QLabel(translate(label), this);
    combo_ = new Chooser(this);
    caption->setObjectName("fieldLabel");
    caption->setBuddy(combo_);
    combo_->setAccessibleName(translate(label));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(LabelGap);
    layout->addWidget(caption, 0, Qt::AlignLeading);  // at the reading start, whatever its text
    layout->addWidget(combo_);
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (onChosen) onChosen(combo_->itemText(index).toStdString());
    });
}

void ChoiceField::setValue(const std::string& value) {
    const int index = combo_->findText(QString::fromStdString(value), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (combo_->currentIndex() != index) combo_->setCurrentIndex(index);
}

}  // namespace cw
