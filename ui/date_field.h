// A labelled date field: a calendar symbol and the stored date as the editor shows dates ("Nov 02,
// 2026"), "Choose" when no date is stored and "-" for a stored text that is not a date. A click
// opens a calendar from 1 January 2000 to 1 January 2100 on the stored day, or on today when the
// stored text gives none; picking a day hands its YYYY-MM-DD text to onPicked, closing the
// calendar without a pick changes nothing.
#pragma once

#include "action_button.h"

#include <QCalendarWidget>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

namespace cw {

inline constexpr int FirstPickableYear = 2000;
inline constexpr int LastPickableYear = 2100;  // its 1 January is the last day offered

class DateField : public QWidget {
    Q_OBJECT

public:
    DateField(const QString& label, QWidget* parent = nullptr);

    void setValue(const std::string& isoText);
    ActionButton* button() const { return button_; }
    // The open calendar, or null when none is open.
    QCalendarWidget* calendar() const { return calendar_; }

    std::function<void(const std::string&)> onPicked;

private:
    void openCalendar();

    ActionButton* button_;
    std::string value_;
    QPointer<QCalendarWidget> calendar_;
};

}  // namespace cw
