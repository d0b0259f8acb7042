// A labelled text field of several lines: at least `minLines` high, it grows with its text so the
// editor's own scrolling shows all of it. It takes at most its maximum number of characters.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include <functional>
#include <string>

namespace cw {

class NotesField : public QWidget {
    Q_OBJECT

public:
    NotesField(const QString& label, int maxLength, int minLines, QWidget* parent = nullptr);

    // Shows a value from the report, as a new field would: the undo history starts again.
    void setValue(const std::string& value);
    QPlainTextEdit* edit() const { return edit_; }

    // Called with the whole text after each change the user makes.
    std::function<void(const std::string&)> onEdited;

private:
    // Trims what the last change added beyond the maximum; true when it trimmed.
    bool keepWithinMaximum();
    void fitHeight();

    QPlainTextEdit* edit_;
    int maxLength_;
    int minLines_;
    bool settingValue_ = false;
    int lastInsertEnd_ = 0;
    int lastInsertLength_ = 0;
};

}  // namespace cw
