// Dims a window while a modal dialog is open over it (the update dialog, the receipt viewer), so
// the eye goes to the dialog: a scrim over the window's content that comes and goes with them.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

class QDialog;

namespace cw {

class DialogScrim : public QWidget {
public:
    // Covers `covered` (a child of the window), following its size.
    explicit DialogScrim(QWidget* covered);
    ~DialogScrim() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    std::vector<QPointer<QDialog>> open_;
};

}  // namespace cw
