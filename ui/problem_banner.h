// A problem shown inline: an error symbol and the message, on a light tint of the theme's danger
// colour. The message is shown as it is; screen readers read it as the banner's name.
#pragma once

#include <QFrame>

class QLabel;

namespace cw {

class ProblemBanner : public QFrame {
    Q_OBJECT

public:
    explicit ProblemBanner(QWidget* parent = nullptr);

    // Shows the banner with the message; an empty message hides it.
    void setMessage(const QString& message);
    // The message shown, empty while hidden.
    QString message() const;

private:
    QLabel* text_;
};

}  // namespace cw
