// A message on a band of its status colour, with the status icon in front: the problem banner of
// the editor and the preview pane. Its accessible name is its message.
#pragma once

#include <QFrame>

class QLabel;

namespace cw {

class Banner : public QFrame {
public:
    enum class Kind { Danger, Warning, Information };

    explicit Banner(Kind kind, QWidget* parent = nullptr);

    // The text as shown (already translated where it should be); hidden while empty.
    void setMessage(const QString& message);

private:
    QLabel* text_;
};

}  // namespace cw
