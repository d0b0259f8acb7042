// Labels whose text must fit a given space: cut with an ellipsis after a number of lines, or
// drawn smaller until it fits on one.
#pragma once

#include <QLabel>

namespace cw {

// The text on at most maxLines lines, the last one ending in an ellipsis when it does not fit.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, int maxLines, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    // As many lines as the text takes at that width, at most maxLines.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize around() const;

    int maxLines_;
    struct Measured {
        int width = -1;
        QSize frame;
        QString text;
        QFont font;
        int height = 0;
    };
    mutable Measured measured_;
};

// One line, its font made smaller (down to half its size) until the text fits the width.
class ShrinkToFitLabel : public QLabel {
public:
    explicit ShrinkToFitLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace cw
