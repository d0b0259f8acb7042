#include "saved_reports_sheet.h"

#include "action_button.h"
#include "fitted_labels.h"
#include "icons.h"
#include "money.h"
#include "string_table.h"
#include "text_key.h"
#include "theme.h"

#include <QDate>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace cw {
namespace {

constexpr int HandleHeight = 28;

// The grip at the top of the sheet; dragging it resizes the sheet.
class DragHandle : public QLabel {
public:
    explicit DragHandle(SavedReportsSheet& sheet) : sheet_(sheet) {
        setObjectName("sheetHandle");
        setAlignment(Qt::AlignCenter);
        setPixmap(themedIcon("drag_handle", currentThemePalette().mutedText).pixmap(24, 24));
        setCursor(Qt::SizeVerCursor);
        setAccessibleName(translate("Drag to resize"));
        setFixedHeight(HandleHeight);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton)
            sheet_.dragTo(mapTo(sheet_.parentWidget(), event->position().toPoint()).y());
    }

private:
    SavedReportsSheet& sheet_;
};

// "EXP-0003 · Sana Qureshi": the number, then the employee, the purpose or "No client".
QString cardTitle(const Report& report) {
    const std::string& who = !report.employee.empty() ? report.employee
                             : !report.purpose.empty() ? report.purpose
                                                       : std::string("No client");
    return QString::fromStdString(report.reportNumber + " · " + who);
}

// The day and time of savedAt in the interface language's short form, so that two reports saved
// on one day can be told apart.
QString savedOn(LocalDateTime savedAt) {
    const auto days = std::chrono::floor<std::chrono::days>(savedAt);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::minutes>(savedAt - days)};
    return QLocale().toString(QDateTime(QDate(int(date.year()), unsigned(date.month()), unsigned(date.day())),
                                        QTime(int(time.hours().count()), int(time.minutes().count()))),
                              QLocale::ShortFormat);
}

QPushButton* textButton(const QString& label, ActionButton::Kind kind = ActionButton::Kind::Text) {
    return new ActionButton(kind, label);
}

}  // namespace

SavedReportsSheet::SavedReportsSheet(ReportController& controller, QWidget* window)
    : QWidget(window), controller_(controller), sheet_(new QWidget(this)), scroller_(new QScrollArea),
      cards_(new QVBoxLayout) {
    setObjectName("sheetScrim");
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    // The sheet, not the scrim over the whole window, is the part named for assistive tools: a
    // magnifier goes to the sheet's own place.
    sheet_->setAccessibleName(translate("Saved on this device"));
    sheet_->setObjectName("sheet");
    sheet_->setAttribute(Qt::WA_StyledBackground);

    auto* title = new QLabel(translate("Saved on this device"));
    title->setObjectName("sheetTitle");
    auto* closeSheet = iconButton("close", textKey("Close"), currentThemePalette().text);
    connect(closeSheet, &QToolButton::clicked, this, &QWidget::close);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(closeSheet, 0, Qt::AlignTop);
    auto* limit = new QLabel(QString::fromStdString("The last " + std::to_string(controller.settings.historyLimit) +
                                                    " " + controller.settings.kind + "s you saved or exported."));
    limit->setObjectName("hint");
    limit->setWordWrap(true);

    auto* content = new QWidget;
    content->setObjectName("sheetContent");
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 0, 16, 24);
    contentLayout->setSpacing(0);
    contentLayout->addLayout(titleRow);
    contentLayout->addWidget(limit);
    contentLayout->addSpacing(12);
    cards_->setSpacing(12);
    contentLayout->addLayout(cards_);
    contentLayout->addStretch();
    scroller_->setWidget(content);
    scroller_->setAccessibleName(translate("Saved on this device"));
    scroller_->setWidgetResizable(true);
    scroller_->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own that shows nothing: Tab goes from button to button.
    scroller_->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(sheet_);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new DragHandle(*this));
    layout->addWidget(scroller_);

    window->installEventFilter(this);
    listener_ = controller_.addListener([this] { redraw(); });
    redraw();
    place();
    show();
    raise();
    setFocus();
}

SavedReportsSheet::~SavedReportsSheet() { controller_.removeListener(listener_); }

void SavedReportsSheet::dragTo(int windowY) {
    const double share = 1.0 - double(windowY) / std::max(1, parentWidget()->height());
    if (share <= SmallestHeight) {
        close();
        return;
    }
    share_ = std::min(share, LargestHeight);
    dragged_ = true;
    place();
}

bool SavedReportsSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

// A click on the scrim, outside the sheet, closes it as a modal sheet does.
void SavedReportsSheet::mousePressEvent(QMouseEvent* event) {
    if (!sheet_->geometry().contains(event->position().toPoint())) close();
}

void SavedReportsSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void SavedReportsSheet::place() {
    const QWidget* window = parentWidget();
    setGeometry(window->rect());
    // A column of reading width in the middle of a wide window.
    const int width = std::min(window->width(), MaxWidth);
    // As tall as its reports need, within its share of the window, until the person drags it.
    int height = qRound(window->height() * share_);
    if (!dragged_) {
        const QWidget* content = scroller_->widget();
        const QMargins margins = sheet_->layout()->contentsMargins();
        const int contentHeight =
            content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        const int needed = margins.top() + HandleHeight + contentHeight + margins.bottom();
        height = std::min(height, needed);
    }
    sheet_->setGeometry((window->width() - width) / 2, window->height() - height, width, height);
}

// Cards are made again only when the history itself changed, not on every notification.
void SavedReportsSheet::redraw() {
    std::string shown;
    for (const auto& entry : controller_.history) shown += entry.id + '@' + formatSavedAt(entry.savedAt) + '\n';
    if (shown == shownHistory_ && cards_->count() > 0) return;
    shownHistory_ = shown;
    // Later, not now: the old cards may be inside the click that changed the history.
    while (auto* item = cards_->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    if (controller_.history.empty()) {
        auto* nothing = new QLabel(translate("Nothing saved yet."));
        nothing->setObjectName("nothingSaved");
        nothing->setAlignment(Qt::AlignCenter);
        nothing->setContentsMargins(24, 24, 24, 24);
        cards_->addWidget(nothing);
        if (parentWidget()) place();
        return;
    }
    for (const auto& entry : controller_.history) cards_->addWidget(card(entry));
    if (parentWidget()) place();
}

QWidget* SavedReportsSheet::card(const HistoryEntry<Report>& entry) {
    auto* frame = new QFrame;
    frame->setObjectName("card");
    const QString titleText = cardTitle(entry.data);
    frame->setAccessibleName(titleText);
    auto* title = new ElidedLabel(titleText, 2);
    title->setObjectName("cardTitle");
    auto* date = new QLabel(savedOn(entry.savedAt));
    date->setObjectName("hint");
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(title);
    lines->addWidget(date);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addLayout(lines, 1);
    if (entry.total) {
        auto* total = new ShrinkToFitLabel(QString::fromStdString(formatMoney(*entry.total, entry.data.reportCurrency)));
        total->setObjectName("cardTotal");
        total->setMaximumWidth(160);
        head->addWidget(total);
    }

    const std::string id = entry.id;
    auto* open = textButton(textKey("Open"));
    auto* duplicate = textButton(textKey("Duplicate"));
    auto* remove = textButton(textKey("Delete"), ActionButton::Kind::Danger);
    connect(open, &QPushButton::clicked, this, [this, id] {
        runOn(id, [this](const auto& chosen) { controller_.openSaved(chosen); });
        if (onReportReplaced) onReportReplaced();
        close();
    });
    connect(duplicate, &QPushButton::clicked, this, [this, id] {
        runOn(id, [this](const auto& chosen) { controller_.duplicateSaved(chosen); });
        if (onReportReplaced) onReportReplaced();
        close();
    });
    connect(remove, &QPushButton::clicked, this, [this, id] {
        runOn(id, [this](const auto& chosen) { controller_.deleteSaved(chosen); });
        redraw();  // the entry is gone from the list before its deletion is written
    });
    auto* actions = new QHBoxLayout;
    actions->setSpacing(4);
    actions->addWidget(open);
    actions->addWidget(duplicate);
    actions->addWidget(remove);
    actions->addStretch();

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(8);
    layout->addLayout(head);
    layout->addLayout(actions);
    return frame;
}

// Looks the entry up when the button is pressed: the list may have changed since it was drawn.
void SavedReportsSheet::runOn(const std::string& entryId,
                              const std::function<void(const HistoryEntry<Report>&)>& action) {
    const auto& history = controller_.history;
    const auto found = std::find_if(history.begin(), history.end(), [&](const auto& entry) { return entry.id == entryId; });
    if (found == history.end()) return;
    const HistoryEntry<Report> entry = *found;  // the action may change the list it came from
    action(entry);
}

}  // namespace cw
