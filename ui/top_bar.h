// The bar across the top of the window: the badge, the product's name and the commands, as
// buttons in a wide window or as the rows of one "More" menu in a narrow one. Places are kept
// for the state of saving, the Update button and the Language menu.
#pragma once

#include <QFrame>
#include <QKeySequence>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QToolButton;

namespace cw {

struct TopBarCommand {
    QString shortLabel;   // English; the button's text or tooltip, translated
    std::function<void()> action;
    const char* icon = nullptr;  // a symbol name; none makes a text button
    QString longLabel;    // the row of the "More" menu, shown as written
    QKeySequence key = {};
};

class TopBar : public QFrame {
public:
    // The commands' shortcuts work anywhere in the window `keysFor`.
    TopBar(std::vector<TopBarCommand> commands, QWidget* keysFor, QWidget* parent = nullptr);

    void setWide(bool wide);
    // The commands as actions (their shortcuts, the "More" menu's rows), in order.
    const std::vector<QAction*>& actions() const { return actions_; }

protected:
    // Keeps the "More" menu inside the window as it opens.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QAction*> actions_;
    std::vector<QToolButton*> buttons_;
    QToolButton* more_;
};

}  // namespace cw
