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
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextCharFormat>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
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
// The popover stands raised over the form: its shadow is blurred this far around its frame,
// which leans this far down.
inline constexpr int PopoverShadowBlur = 16;
inline constexpr int PopoverShadowDrop = 4;
// From the popover's frame to the calendar.
inline constexpr int PopoverPadding = 8;

// The popover's own window, which holds the frame and the room its shadow falls on. That room
// shows the window under it as it was when the popover opened, drawn by the popover itself: a
// see-through window would be black where no compositor blends it.
class Popover final : public QWidget {
public:
    explicit Popover(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
        setAttribute(Qt::WA_DeleteOnClose);
    }

    // Shows the popover at that place on the screen, over what the window under it shows there.
    void showAt(QPoint at, QWidget& under) {
        move(at);
        under_ = QPixmap(size() * devicePixelRatioF());
        under_.setDevicePixelRatio(devicePixelRatioF());
        under_.fill(currentThemePalette().background);
        QPainter painter(&under_);
        const QRect covered = QRect(under.mapFromGlobal(at), size()).intersected(under.rect());
        painter.drawPixmap(covered.topLeft() - under.mapFromGlobal(at), under.grab(covered));
        painter.end();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, under_); }

private:
    QPixmap under_;
};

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
    auto* popover = new Popover(button_);
    auto* around = new QVBoxLayout(popover);
    around->setContentsMargins(PopoverShadowBlur, PopoverShadowBlur - PopoverShadowDrop, PopoverShadowBlur,
                               PopoverShadowBlur + PopoverShadowDrop);
    // Drawn by the theme as the form's cards are: the surface inside a rounded border.
    auto* frame = new QFrame(popover);
    frame->setObjectName("card");
    auto* shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(PopoverShadowBlur);
    shadow->setOffset(0, PopoverShadowDrop);
    shadow->setColor(QColor(0, 0, 0, currentThemePalette().background.lightness() < 128 ? 160 : 70));
    frame->setGraphicsEffect(shadow);
    around->addWidget(frame);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(PopoverPadding, PopoverPadding, PopoverPadding, PopoverPadding);

    auto* calendar = new QCalendarWidget(frame);
    calendar->setAccessibleName(edit_->accessibleName());
    calendar->setDateRange(QDate(FirstPickableYear, 1, 1), QDate(LastPickableYear, 1, 1));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    dressInPalette(*calendar);
    calendar->setSelectedDate(startingDay(value_));
    auto* today = new QPushButton(translate(QStringLiteral("Today")), frame);
    const auto pick = [this, popover](QDate day) {
        popover->close();
        edited_ = false;
        if (onChosen) onChosen(isoDate({day.year(), day.month(), day.day()}));
    };
    connect(calendar, &QCalendarWidget::clicked, this, pick);
    connect(calendar, &QCalendarWidget::activated, this, pick);
    connect(today, &QPushButton::clicked, this, [pick] { pick(QDate::currentDate()); });
    inside->addWidget(calendar);
    inside->addWidget(today, 0, Qt::AlignRight);
    calendar->ensurePolished();  // sized with the style's type, so its last week shows
    // Every week whole, nothing of a seventh below the last.
    if (auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview")))
        days->setMinimumSize(CalendarColumns * CalendarCell, CalendarRows * CalendarCell);
    // A calendar inside a frame is sized by its hint, which leaves out the room its days ask for.
    calendar->setMinimumSize(calendar->sizeHint().expandedTo(calendar->layout()->minimumSize()));
    popover->adjustSize();
    // Under the field from its reading start, or above it where the screen has no room below:
    // never over the field it fills.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The frame, not the room for its shadow, lines up with the field's edge.
    const QMargins room = around->contentsMargins();
    QPoint at = edit_->mapToGlobal(
        QPoint(rtl ? edit_->width() - popover->width() + room.right() : -room.left(), edit_->height() - room.top()));
    if (const QScreen* screen = edit_->screen(); screen && at.y() + popover->height() > screen->availableGeometry().bottom() + 1)
        at.setY(edit_->mapToGlobal(QPoint(0, 0)).y() - popover->height() + room.bottom());
    popover->showAt(at, *window());
    calendar->setFocus();
    calendar_ = calendar;
}

}  // namespace cw
