/*
 * Defines the application's logging category and turns a failure into a readable cause, reaching
 * into the failure a background job's QUnhandledException carries by rethrowing it.
 */
#include "app_log.h"

#include <QUnhandledException>

namespace cw {

Q_LOGGING_CATEGORY(appLog, "claimwright")

QString causeOf(const std::exception& error) {
    const auto* wrapped = dynamic_cast<const QUnhandledException*>(&error);
    // An unwrapped failure, or a wrapper holding nothing, gives its own message.
    if (!wrapped || !wrapped->exception()) return QString::fromUtf8(error.what());
    try {
        std::rethrow_exception(wrapped->exception());
    } catch (const std::exception& inner) {
        return QString::fromUtf8(inner.what());
    } catch (...) {
        return QStringLiteral("an exception that is not a std::exception");
    }
}

}  // namespace cw
