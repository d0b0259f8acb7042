// A text of at most a few lines that takes the width it is given and cuts what does not fit with
// an ellipsis at the end of its last line. It always keeps the height of all its lines, so a
// change of text or width never reflows the form around it.
#pragma once

#include <QFrame>
#include <QString>

namespace cw {

class ElidedLabel : public QFrame {
    Q_OBJECT

public:
    explicit ElidedLabel(int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    // The lines as drawn at the current width, the last one cut when the text is longer.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList linesFor(int width) const;

    int maxLines_;
    QString text_;
};

}  // namespace cw
