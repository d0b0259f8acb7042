// The short notices at the bottom of the window: "PDF saved.", "3 receipts read.", a refused
// pick. Each shows for four seconds; a newer one replaces it at once.
#pragma once

#include <QLabel>
#include <QTimer>

#include <string>

namespace cw {

class NoticeArea : public QLabel {
public:
    static constexpr int ShownMs = 4000;

    // Floats over the bottom edge of `window`, which it follows when resized.
    explicit NoticeArea(QWidget* window);

    // The English text, shown translated.
    void showNotice(const std::string& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QTimer hideTimer_;
};

}  // namespace cw
