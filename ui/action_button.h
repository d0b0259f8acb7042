// The window's one family of buttons: filled, outlined and text (with a text variant in the danger
// colour), all 36 high with the same corners and 14-pixel semibold type from the theme's style, and
// the field-like button of the date fields. A symbol stands 8 pixels before the label in reading
// order, so right to left it sits at the right of the label; both are drawn here rather than by
// the style, which centres them badly right to left.
#pragma once

#include <QPushButton>

#include <string>
#include <string_view>

namespace cw {

class ActionButton : public QPushButton {
    Q_OBJECT

public:
    enum class Kind { Filled, Outlined, Text, Danger, Field };

    // The English text is shown translated and names the button for assistive tools; the symbol
    // (a name of the icon set) is tinted for the kind and follows the theme.
    ActionButton(Kind kind, const QString& english, std::string_view symbol = {}, QWidget* parent = nullptr);

    // Sets a text shown as it is (a date, "Choose"); the accessible name stays.
    void setShownText(const QString& text);

    // Where the symbol and the label are drawn, in the button's coordinates; the symbol's is empty
    // when there is none.
    QRect symbolRect() const;
    QRect labelRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Parts {
        QRect symbol;
        QRect label;
    };
    Parts arranged() const;
    int padding() const;
    int contentWidth() const;
    int labelWidth() const;
    QColor symbolColor() const;

    Kind kind_;
    std::string symbol_;
    int tintedFor_ = -1;  // the theme the symbol was tinted for
};

}  // namespace cw
