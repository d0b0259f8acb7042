// A labelled one-line text field of the editors: it shows a report field's value, takes at most
// its maximum number of characters and hands every change the user makes to onEdited. A number
// field also rewrites what the user typed into the stored form of the number ("12,50" becomes
// "12.50") when the user leaves it, and says under it when its text is not a number.
#pragma once

#include "string_table.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;

namespace cw {

class TextField : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Text, Number };

    // The label and the hint are English texts; they are shown translated.
    TextField(const QString& label, int maxLength, Kind kind = Kind::Text, const QString& hint = {},
              QWidget* parent = nullptr);

    // Shows a value from the report, as a new field would: the undo history starts again. A
    // number field says whether the value is a number but rewrites nothing.
    void setValue(const std::string& value);
    // For a number field the user has edited: the typed text in the stored form of the number,
    // handed to onEdited; a text that is not clearly a number stays as typed. Done when the field
    // loses the focus, and by the editor before a save or an export.
    void finishNumber();
    std::string value() const;
    // For labels that carry a value (a currency code) as a placeholder: the text is translated
    // with the values filled in.
    void setLabel(const QString& label, const TranslateParams& params = {});
    QLineEdit* edit() const { return edit_; }

    // Called with the whole text after each change the user makes.
    std::function<void(const std::string&)> onEdited;

private:
    // Shows or hides the "Not a number" line for the text the field holds.
    void showWhetherNumber(bool mayShow);

    Kind kind_;
    QLabel* caption_;
    QLineEdit* edit_;
    QLabel* notANumber_ = nullptr;
    // Whether the user changed the text since the report's value was shown or last finished.
    bool edited_ = false;
    QString label_;
    TranslateParams params_;
};

}  // namespace cw
