// The question for the password of a protected PDF, behind a function so that tests can script
// the answers. QtCore only: the receipt intake asks it without depending on the dialog that
// answers it (in ui/).
#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace cw {

// Asks for the password of the PDF named fileName; wrongBefore says the last one given was not
// right. None when the person cancels. The answer is used once and then forgotten.
using PasswordPrompt = std::function<QCoro::Task<std::optional<std::string>>(std::string fileName, bool wrongBefore)>;

// Overwrites the secret's characters before emptying it, so that its bytes do not linger in the
// freed memory.
void forgetSecret(std::string& secret);

}  // namespace cw
