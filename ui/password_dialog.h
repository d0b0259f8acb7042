// The window's question for the password of a protected PDF: a masked field over the screen.
#pragma once

#include "password_prompt.h"

#include <QWidget>

namespace cw {

// The prompt for actions started on screen; the dialog sits over it while it lives.
PasswordPrompt passwordDialogOver(QWidget* screen);

}  // namespace cw
