#include "date_field.h"

#include "action_button.h"
#include "icons.h"
#include "calendar.h"
#include "string_table.h"
#include "theme.h"

#include <QCalendarWidget>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace cw {
namespace {

QString shownDate(const std::string& isoText) {
    // "Choose" is not translated, like the dates themselves.
    if (isoText.empty()) return QStringLiteral("Choose");
    return QString::fromStdString(displayDate(isoText));
}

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

}  // namespace

DateField::DateField(const QString& label, QWidget* parent)
    : QWidget(parent), button_(new ActionButton(ActionButton::Kind::Field, label, "calendar_month")) {
    auto* caption = new QLabel(translate(label));
    caption->setObjectName("fieldLabel");
    caption->setBuddy(button_);
    button_->setShownText(shownDate(value_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(LabelGap);
    layout->addWidget(caption, 0, Qt::AlignLeading);  // at the reading start, whatever its text
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, &DateField::openCalendar);
}

void DateField::setValue(const std::string& isoText) {
    value_ = isoText;
    const QString shown = shownDate(isoText);
    button_->setShownText(shown);
    button_->setAccessibleDescription(shown);
}

void DateField::openCalendar() {
    auto* calendar = new QCalendarWidget(button_);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    // Its frame, as the menus have one: drawn by the stylesheet around the calendar's contents.
    calendar->setAttribute(Qt::WA_StyledBackground);
    calendar->setContentsMargins(1, 1, 1, 1);
    calendar->setAccessibleName(button_->accessibleName());
    calendar->setDateRange(QDate(FirstPickableYear, 1, 1), QDate(LastPickableYear, 1, 1));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    dressInPalette(*calendar);
    calendar->setSelectedDate(startingDay(value_));
    const auto pick = [this, calendar](QDate day) {
        calendar->close();
        if (onPicked) onPicked(isoDate({day.year(), day.month(), day.day()}));
    };
    connect(calendar, &QCalendarWidget::clicked, this, pick);
    connect(calendar, &QCalendarWidget::activated, this, pick);
    calendar->ensurePolished();  // sized with the stylesheet's type, so its last week shows
    calendar->adjustSize();
    calendar->move(button_->mapToGlobal(QPoint(0, button_->height())));
    calendar->show();
    calendar->setFocus();
    calendar_ = calendar;
}

}  // namespace cw
