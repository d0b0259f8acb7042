// A labelled chooser of fixed texts (currency codes, categories), shown as they are. A choice the
// user makes is handed to onChosen; values set from the report are not reported.
#pragma once

#include <QComboBox>
#include <QIcon>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

namespace cw {

// A chooser drawn like a text field, with the icon set's chevron.
class Chooser : public QComboBox {
    Q_OBJECT

public:
    explicit Chooser(QWidget* parent = nullptr);

    void showPopup() override;
    // As wide as a few characters and an icon, whatever the choices: long ones are cut with an
    // ellipsis rather than widening the field.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether Qt has made the list of choices (it makes it on the first opening, or when asked).
    bool listMade() const;

    QIcon chevron_;
    int chevronMode_ = -1;  // the theme the chevron was tinted for
    bool rowsStyled_ = false;
    bool fontWaiting_ = false;  // a font change the list of choices has not taken yet
};

class ChoiceField : public QWidget {
    Q_OBJECT

public:
    template <class Choices>
    ChoiceField(const QString& label, const Choices& choices, QWidget* parent = nullptr) : ChoiceField(label, parent) {
        for (const std::string_view choice : choices)
            combo_->addItem(QString::fromUtf8(choice.data(), static_cast<qsizetype>(choice.size())));
    }

    // A value outside the choices shows nothing chosen.
    void setValue(const std::string& value);
    QComboBox* combo() const { return combo_; }

    std::function<void(const std::string&)> onChosen;

private:
    ChoiceField(const QString& label, QWidget* parent);

    QComboBox* combo_ = nullptr;
};

}  // namespace cw
