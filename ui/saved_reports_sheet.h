// The reports saved on this device, in a modal sheet that rises from the bottom edge of the
// window: open one, duplicate it with the next number, or delete it. It follows the controller,
// so a deletion disappears at once.
#pragma once

#include "report_controller.h"

#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace cw {

class SavedReportsSheet : public QWidget {
public:
    // Share of the window's height the sheet starts at (at most: a short list makes it shorter)
    // and may be dragged between; dragged down to the smallest it closes.
    static constexpr double StartHeight = 0.60;
    static constexpr double SmallestHeight = 0.25;
    static constexpr double LargestHeight = 0.95;
    // Wider windows show it centred at this width.
    static constexpr int MaxWidth = 720;

    // Covers `window` with a scrim and shows the sheet over its bottom part. It deletes itself
    // when closed.
    SavedReportsSheet(ReportController& controller, QWidget* window);
    ~SavedReportsSheet() override;

    double heightShare() const { return share_; }
    // A saved report was opened or duplicated into the window, which takes it from its top.
    std::function<void()> onReportReplaced;
    // Dragging the handle: the sheet's top follows the pointer's y in the window.
    void dragTo(int windowY);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();
    void redraw();
    QWidget* card(const HistoryEntry<Report>& entry);
    void runOn(const std::string& entryId, const std::function<void(const HistoryEntry<Report>&)>& action);

    ReportController& controller_;
    int listener_;
    double share_ = StartHeight;
    bool dragged_ = false;
    QWidget* sheet_;
    QScrollArea* scroller_;
    QVBoxLayout* cards_;
    std::string shownHistory_;
};

}  // namespace cw
