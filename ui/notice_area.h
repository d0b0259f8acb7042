// The short notices at the bottom of the window: "PDF saved.", "3 receipts read.", a refused
// pick. Each shows for four seconds; a newer one replaces it at once. A notice may carry action
// buttons ("Undo"; "Open", "Show in folder" and a way to what an export warns of) for as long as their actions can be taken.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace cw {

class NoticeArea : public QFrame {
public:
    static constexpr int ShownMs = 4000;
    static constexpr std::size_t MaxActions = 3;

    struct Action {
        QString label;        // English, shown translated
        QString description;  // the button's tooltip and accessible name, already translated
        std::function<void()> run;
    };

    // Floats over the bottom edge of `window`, which it follows when resized.
    explicit NoticeArea(QWidget* window);

    // The English text, shown translated.
    void showNotice(const std::string& text);
    // The English text with a button for each action (at most MaxActions), for shownMs; a button
    // hides the notice and runs its action. The buttons come next after the focused control in
    // the Tab order, and the notice stays while the focus or the pointer is on it. Gives the
    // notice's number, for dropActions.
    int showNotice(const std::string& text, std::vector<Action> actions, int shownMs);
    // The actions of that notice can no longer be taken: while it is still the one shown, its
    // buttons go and its text stays for its time. A later notice keeps its own.
    void dropActions(int notice);

    // Hides the notice now, handing the focus back if it was on a button.
    void dismiss();

    QString text() const;
    // The buttons in their order; those without an action are hidden.
    const std::array<QPushButton*, MaxActions>& actionButtons() const { return buttons_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void show(const std::string& text, int shownMs);
    void clearActions();
    void place();
    // The time runs afresh once the pointer and the focus have left the notice.
    void release();
    // Whether the pointer or the focus is on the notice: it does not vanish under the person.
    bool held() const;

    QLabel* text_;
    std::array<QPushButton*, MaxActions> buttons_{};
    std::array<std::function<void()>, MaxActions> runs_;
    // Where the focus was when the buttons came, and goes back to when they go.
    QPointer<QWidget> focusBefore_;
    int shownMs_ = ShownMs;
    int shown_ = 0;  // the number of the notice shown
    QTimer hideTimer_;
};

}  // namespace cw
