#include "date_field.h"

#include "icons.h"
#include "calendar.h"
#include "string_table.h"
#include "theme.h"

#include <QCalendarWidget>
#include <QDate>
#include <QLabel>
#include <QPushButton>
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

}  // namespace

DateField::DateField(const QString& label, QWidget* parent) : QWidget(parent), button_(new QPushButton) {
    auto* caption = new QLabel(translate(label));
    caption->setObjectName("fieldLabel");
    caption->setBuddy(button_);
    button_->setObjectName("dateButton");
    button_->setAccessibleName(translate(label));
    button_->setIcon(themedIcon("calendar_month", currentThemePalette().mutedText));
    button_->setText(shownDate(value_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption);
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, &DateField::openCalendar);
}

void DateField::setValue(const std::string& isoText) {
    value_ = isoText;
    const QString shown = shownDate(isoText);
    button_->setText(shown);
    button_->setAccessibleDescription(shown);
}

void DateField::openCalendar() {
    auto* calendar = new QCalendarWidget(button_);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setAccessibleName(button_->accessibleName());
    calendar->setDateRange(QDate(FirstPickableYear, 1, 1), QDate(LastPickableYear, 1, 1));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setSelectedDate(startingDay(value_));
    const auto pick = [this, calendar](QDate day) {
        calendar->close();
        if (onPicked) onPicked(isoDate({day.year(), day.month(), day.day()}));
    };
    connect(calendar, &QCalendarWidget::clicked, this, pick);
    connect(calendar, &QCalendarWidget::activated, this, pick);
    calendar->adjustSize();
    calendar->move(button_->mapToGlobal(QPoint(0, button_->height())));
    calendar->show();
    calendar->setFocus();
    calendar_ = calendar;
}

}  // namespace cw
