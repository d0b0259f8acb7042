/*
 * Asks for a PDF's password in a window-modal dialog and hands it back as a coroutine result.
 * passwordDialogOver wraps askPassword in a PasswordPrompt that holds the screen through a
 * QPointer, so a prompt whose screen is gone yields no password. The dialog is opened, not
 * executed, and the coroutine waits for its finished signal; the typed text is then taken out of
 * the field whether or not it was accepted.
 */
#include "password_dialog.h"

#include "string_table.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

#include <memory>

namespace cw {

namespace {

// The field's text copied out, then wiped in the field and in the copy Qt handed over.
std::string takePassword(QLineEdit& field) {
    QString text = field.text();
    std::string password = text.toStdString();
    text.fill(QChar(u'\0'));
    field.clear();
    return password;
}

QCoro::Task<std::optional<std::string>> askPassword(QPointer<QWidget> screen, std::string fileName, bool wrongBefore) {
    if (!screen) co_return std::nullopt;
    // Owned here, so the dialog is deleted when the coroutine ends, whichever way it finishes.
    auto dialog = std::make_unique<QDialog>(screen.data());
    dialog->setWindowTitle(translate(QStringLiteral("PDF password")));
    const TranslateParams name{{QStringLiteral("name"), QString::fromStdString(fileName)}};
    auto* question = new QLabel(
        wrongBefore ? translate(QStringLiteral("The password for {name} is not right. Type it again."), name)
                    : translate(QStringLiteral("{name} is protected by a password. Type it to read the receipt."), name));
    question->setWordWrap(true);
    auto* field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    field->setAccessibleName(translate(QStringLiteral("Password")));
    field->setAccessibleDescription(question->text());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(question);
    layout->addWidget(field);
    layout->addWidget(buttons);
    question->setBuddy(field);
    field->setFocus();

    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    // Resumes with the dialog's result code once OK or Cancel closes it.
    auto finished = qCoro(dialog.get(), &QDialog::finished);
    const int result = co_await std::move(finished);
    // Taken on both paths so the field is wiped even on Cancel; a refused password then goes to
    // forgetSecret instead of being returned.
    std::string password = takePassword(*field);
    if (result != QDialog::Accepted) {
        forgetSecret(password);
        co_return std::nullopt;
    }
    co_return password;
}

}  // namespace

PasswordPrompt passwordDialogOver(QWidget* screen) {
    return [screen = QPointer<QWidget>(screen)](std::string fileName, bool wrongBefore) {
        return askPassword(screen, std::move(fileName), wrongBefore);
    };
}

}  // namespace cw
