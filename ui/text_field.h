// A labelled one-line text field of the editors: it shows a report field's value, takes at most
// its maximum number of characters and hands every change the user makes to onEdited.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

namespace cw {

class TextField : public QWidget {
public:
    // The label is the English text; it is shown translated.
    TextField(const QString& label, int maxLength, QWidget* parent = nullptr);

    // Shows a value from the report without reporting it as an edit.
    void setValue(const std::string& value);
    std::string value() const;

    // Called with the whole text after each change the user makes.
    std::function<void(const std::string&)> onEdited;

private:
    QLineEdit* edit_;
};

}  // namespace cw
