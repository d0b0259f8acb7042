// The short notices at the bottom of the window: "PDF saved.", "3 receipts read.", a refused
// pick. Each shows for four seconds; a newer one replaces it at once. A notice may carry one
// action button ("Undo") for as long as its action can be taken.
#pragma once

#include <QFrame>
#include <QTimer>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace cw {

class NoticeArea : public QFrame {
public:
    static constexpr int ShownMs = 4000;

    struct Action {
        QString label;        // English, shown translated
        QString description;  // the button's tooltip and accessible name, already translated
        std::function<void()> run;
    };

    // Floats over the bottom edge of `window`, which it follows when resized.
    explicit NoticeArea(QWidget* window);

    // The English text, shown translated.
    void showNotice(const std::string& text);
    // The English text with its action's button, for shownMs; the button hides the notice and
    // runs the action.
    void showNotice(const std::string& text, Action action, int shownMs);
    // The action can no longer be taken: its button goes, the text stays for its time.
    void dropAction();

    QString text() const;
    QPushButton* actionButton() const { return action_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const std::string& text, int shownMs);
    void place();

    QLabel* text_;
    QPushButton* action_;
    std::function<void()> run_;
    QTimer hideTimer_;
};

}  // namespace cw
