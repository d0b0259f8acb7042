// The password question over a screen: a masked, named field whose answer leaves the dialog.
#include "password_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

namespace cw {
namespace {

// Each case types the same text and presses one button; only Ok yields that text, wrongBefore only
// changes the question, and the dialog must be gone afterwards either way.
TEST(PasswordDialog, AsksWithAMaskedFieldAndGivesTheAnswerOnlyWhenAccepted) {
    const struct {
        const char* what;
        bool wrongBefore;
        QDialogButtonBox::StandardButton pressed;
        std::optional<std::string> answer;
        const char* question;
    } cases[] = {
        {"typed and accepted", false, QDialogButtonBox::Ok, "s3cret ü",
         "invoice.pdf is protected by a password. Type it to read the receipt."},
        {"after a wrong one, cancelled", true, QDialogButtonBox::Cancel, std::nullopt,
         "The password for invoice.pdf is not right. Type it again."},
    };
    for (const auto& c : cases) {
        QWidget screen;
        screen.show();
        // The dialog has to exist as a child of the screen as soon as the prompt is started, while
        // the answer stays pending until a button is clicked.
        auto asking = passwordDialogOver(&screen)("invoice.pdf", c.wrongBefore);
        auto* dialog = screen.findChild<QDialog*>();
        ASSERT_NE(dialog, nullptr) << c.what;
        auto* field = dialog->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr) << c.what;
        EXPECT_EQ(field->echoMode(), QLineEdit::Password) << c.what;
        EXPECT_EQ(field->accessibleName(), "Password") << c.what;
        EXPECT_EQ(dialog->findChild<QLabel*>()->text(), c.question) << c.what;
        field->setText("s3cret ü");
        dialog->findChild<QDialogButtonBox*>()->button(c.pressed)->click();

        EXPECT_EQ(QCoro::waitFor(std::move(asking)), c.answer) << c.what;
        EXPECT_EQ(screen.findChild<QDialog*>(), nullptr) << c.what;
    }
}

// The prompt is made while the screen exists and called after it is destroyed; the call must
// finish with no answer instead of opening a dialog over a deleted widget.
TEST(PasswordDialog, AScreenAlreadyGoneIsNotAsked) {
    auto screen = std::make_unique<QWidget>();
    PasswordPrompt prompt = passwordDialogOver(screen.get());
    screen.reset();
    EXPECT_EQ(QCoro::waitFor(prompt("invoice.pdf", false)), std::nullopt);
}

}  // namespace
}  // namespace cw
