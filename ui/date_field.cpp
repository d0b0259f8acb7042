#include "date_field.h"

#include "calendar.h"
#include "icons.h"
#include "languages.h"
#include "shortcuts.h"
#include "string_table.h"
#include "text_key.h"
#include "theme.h"
#include "typed_date.h"

#include <QCalendarWidget>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextCharFormat>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace cw {
namespace {

// A day of the calendar is at least this wide and high, to be hit with a finger or a shaky hand.
inline constexpr int CalendarCell = 32;
// The calendar shows six weeks under a row of day names, seven days wide.
inline constexpr int CalendarRows = 7;
inline constexpr int CalendarColumns = 7;

QDate startingDay(const std::string& isoText) {
    if (const auto date = parseIsoDate(isoText)) return QDate(date->year, date->month, date->day);
    return QDate::currentDate();
}

// The calendar in the window's colours: weekends like other days (Qt paints them red), the day
// names muted, and the icon set's chevrons, the earlier month's pointing to the reading start.
void dressInPalette(QCalendarWidget& calendar) {
    const auto& palette = currentThemePalette();
    for (const auto day : {Qt::Saturday, Qt::Sunday}) calendar.setWeekdayTextFormat(day, QTextCharFormat());
    QTextCharFormat header;
    header.setForeground(palette.mutedText);
    calendar.setHeaderTextFormat(header);
    const bool rtl = calendar.layoutDirection() == Qt::RightToLeft;
    const std::pair<const char*, Qt::ArrowType> turns[] = {
        {"qt_calendar_prevmonth", rtl ? Qt::RightArrow : Qt::LeftArrow},
        {"qt_calendar_nextmonth", rtl ? Qt::LeftArrow : Qt::RightArrow},
    };
    for (const auto& [name, direction] : turns) {
        if (auto* button = calendar.findChild<QToolButton*>(name)) {
            button->setIcon(chevronIcon(direction, palette.text));
            button->setIconSize(QSize(20, 20));
        }
    }
}
QLocale interfaceLocale() { return QLocale(currentLanguage().code()); }

}  // namespace

DateField::DateField(const QString& label, QWidget* parent) : QWidget(parent) {
    // Made inside the field in reading order, which is also the order assistive tools read.
    auto* caption = new QLabel(translate(label), this);
    edit_ = new QLineEdit(this);
    button_ = iconButton("calendar_month", textKey("Pick a date"), currentThemePalette().mutedText);
    button_->setParent(this);
    notADate_ = new QLabel(this);
    caption->setObjectName("fieldLabel");
    caption->setBuddy(edit_);
    edit_->setAccessibleName(translate(label));
    edit_->setFixedHeight(ControlHeight);
    // "Choose" is not translated, like the dates themselves.
    edit_->setPlaceholderText(QStringLiteral("Choose"));
    edit_->installEventFilter(this);
    button_->setObjectName("dateButton");
    button_->setAutoRaise(false);
    button_->setFixedSize(ControlHeight, ControlHeight);
    // Not a stop of Tab, which goes from the date on to the next field; the keys open it from the
    // field.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolTip(withShortcut(button_->toolTip(), PickDateKey));
    notADate_->setObjectName("fieldError");
    notADate_->setWordWrap(true);
    notADate_->hide();

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(edit_, 1);
    row->addWidget(button_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(LabelGap);
    layout->addWidget(caption, 0, Qt::AlignLeading);  // at the reading start, whatever its text
    layout->addLayout(row);
    layout->addWidget(notADate_);
    // Beside a field that shows a message, the field stays level with it, at the top.
    layout->addStretch();

    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        edited_ = true;
        // The message goes as soon as the text reads as a date; it comes back only when the
        // person leaves the field, never while typing.
        if (text.trimmed().isEmpty() || readTypedDate(text, interfaceLocale())) showNotADate(false);
    });
    connect(edit_, &QLineEdit::editingFinished, this, &DateField::finishTyping);
    connect(button_, &QToolButton::clicked, this, &DateField::openCalendar);
}

void DateField::setValue(const std::string& isoText) {
    value_ = isoText;
    edited_ = false;
    const QString shown = isoText.empty() ? QString() : QString::fromStdString(displayDate(isoText));
    if (edit_->text() != shown) edit_->setText(shown);
    showNotADate(false);
}

void DateField::finishTyping() {
    if (!edited_) return;
    const QString typed = edit_->text().trimmed();
    if (typed.isEmpty()) {
        edited_ = false;
        if (onChosen) onChosen(std::string());
        return;
    }
    const auto date = readTypedDate(typed, interfaceLocale());
    showNotADate(!date);
    if (!date) return;
    edited_ = false;
    if (onChosen) onChosen(isoDate(*date));
}

void DateField::showNotADate(bool shown) {
    if (shown) {
        const QDate day = QDate::currentDate();
        const QString message = translate(
            QStringLiteral("Not a date. Type it like {example} or {iso}."),
            {{QStringLiteral("example"), interfaceLocale().toString(day, QLocale::ShortFormat)},
             {QStringLiteral("iso"), QString::fromStdString(isoDate({day.year(), day.month(), day.day()}))}});
        notADate_->setText(message);
        edit_->setAccessibleDescription(message);
    } else {
        edit_->setAccessibleDescription(QString());
    }
    notADate_->setVisible(shown);
}

bool DateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (QKeySequence(key->keyCombination()) == PickDateKey) {
            openCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateField::openCalendar() {
    auto* calendar = new QCalendarWidget(button_);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setAccessibleName(edit_->accessibleName());
    calendar->setDateRange(QDate(FirstPickableYear, 1, 1), QDate(LastPickableYear, 1, 1));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    dressInPalette(*calendar);
    calendar->setSelectedDate(startingDay(value_));
    const auto pick = [this, calendar](QDate day) {
        calendar->close();
        edited_ = false;
        if (onChosen) onChosen(isoDate({day.year(), day.month(), day.day()}));
    };
    connect(calendar, &QCalendarWidget::clicked, this, pick);
    connect(calendar, &QCalendarWidget::activated, this, pick);
    calendar->ensurePolished();  // sized with the style's type, so its last week shows
    // Every week whole, nothing of a seventh below the last.
    if (auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview")))
        days->setMinimumSize(CalendarColumns * CalendarCell, CalendarRows * CalendarCell);
    calendar->adjustSize();
    // Under the field from its reading start, or above it where the screen has no room below:
    // never over the field it fills.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPoint at = edit_->mapToGlobal(QPoint(rtl ? edit_->width() - calendar->width() : 0, edit_->height()));
    if (const QScreen* screen = edit_->screen(); screen && at.y() + calendar->height() > screen->availableGeometry().bottom() + 1)
        at.setY(edit_->mapToGlobal(QPoint(0, 0)).y() - calendar->height());
    calendar->move(at);
    calendar->show();
    calendar->setFocus();
    calendar_ = calendar;
}

}  // namespace cw
