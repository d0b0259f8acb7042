// A labelled date field. It shows the stored date as the editor shows dates ("Nov 02, 2026"),
// nothing (with "Choose" as its hint) when no date is stored and "-" for a stored text that is
// not a date. The person can type a date (see typed_date.h) or pick one: the calendar button
// (or Alt+Down in the field) opens a calendar from 1 January 2000 to 1 January 2100 on the
// stored day, or on today when the stored text gives none, raised over the form beside the field
// with a "Today" button under it; closing it without a pick changes nothing.
#pragma once


#include <QCalendarWidget>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QToolButton;

namespace cw {

inline constexpr int FirstPickableYear = 2000;
inline constexpr int LastPickableYear = 2100;  // its 1 January is the last day offered

class DateField : public QWidget {
    Q_OBJECT

public:
    // The label is an English text, shown translated; it is also the typing field's name.
    DateField(const QString& label, QWidget* parent = nullptr);

    // Shows a stored value, dropping what was typed and the message about it.
    void setValue(const std::string& isoText);
    // Takes what the person typed since the value was shown: a date goes to onChosen, an emptied
    // field as the empty text; any other text changes nothing and says under the field that it
    // is not a date. Done when the person leaves the field or presses Enter, and by the editor
    // before a save or an export.
    void finishTyping();

    QLineEdit* edit() const { return edit_; }
    // The button that opens the calendar.
    QToolButton* button() const { return button_; }
    // The open calendar, or null when none is open.
    QCalendarWidget* calendar() const { return calendar_; }

    // A picked or typed day as YYYY-MM-DD, or "" when the person emptied the field.
    std::function<void(const std::string&)> onChosen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openCalendar();
    void showNotADate(bool shown);

    QLineEdit* edit_ = nullptr;
    QToolButton* button_ = nullptr;
    QLabel* notADate_ = nullptr;
    std::string value_;
    // Whether the person changed the text since a value was shown or the typing was taken.
    bool edited_ = false;
    QPointer<QCalendarWidget> calendar_;
};

}  // namespace cw
