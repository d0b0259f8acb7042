// The application's one logging category, "claimwright". Failures the program handles on
// purpose (a preview that cannot be rendered, a store call that is not reported) are logged
// here with their cause, so none is lost silently.
#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace cw {

Q_DECLARE_LOGGING_CATEGORY(appLog)

// The failure's own message; for a failure wrapped by a background job, the wrapped one's.
QString causeOf(const std::exception& error);

}  // namespace cw
