// Dates as a person types them into a date field: the interface language's short date form (its
// order of day, month and year, whatever separators, its own digits or ASCII ones, a two-digit
// year read as 20yy), YYYY-MM-DD (any text that starts with four digits is read as year, month, day), and the form the editor shows them in ("Nov 02, 2026"). Only a
// date that exists is read: a typed 31 February is a mistake, not 3 March.
#pragma once

#include "calendar.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace cw {

std::optional<CalendarDate> readTypedDate(const QString& text, const QLocale& locale);

}  // namespace cw
