// A labelled one-line text field of the editors: it shows a report field's value, takes at most
// its maximum number of characters and hands every change the user makes to onEdited.
#pragma once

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

    // Shows a value from the report, as a new field would: the undo history starts again.
    void setValue(const std::string& value);
    std::string value() const;
    // For labels that carry a value (a currency code); the text is translated.
    void setLabel(const QString& label);
    QLineEdit* edit() const { return edit_; }

    // Called with the whole text after each change the user makes.
    std::function<void(const std::string&)> onEdited;

private:
    QLabel* caption_;
    QLineEdit* edit_;
    QString label_;
};

}  // namespace cw
