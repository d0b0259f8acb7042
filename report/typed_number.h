// Numbers as people type them ("12,50", "1.234,56", "1 234,56") read into the form the amounts
// are stored in and parseAmount reads in full ("12.50", "1234.56"). parseAmount itself stays as
// it is: stored reports and the command-line tool rely on a comma never being a decimal mark.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cw {

// The decimal mark of the interface language, which decides the one ambiguous form: a single
// point or comma followed by exactly three digits ("1,234" is 1234 with a point, 1.234 with a
// comma).
enum class DecimalMark { Point, Comma };

// The stored form of a text that is clearly a number: an optional sign, digits grouped by points,
// commas or spaces (also the no-break, thin and narrow no-break spaces) into threes (or the
// Indian 1,23,456), at most one decimal mark, white space around. The sign and every digit are
// kept as typed; only the grouping goes and the decimal mark becomes a point. Blank text gives
// the empty text. None for anything else: letters, currency signs, two decimal marks, "12.5.3",
// "12 50".
std::optional<std::string> storedNumberText(std::string_view typed, DecimalMark mark);

// Whether parseAmount reads all of the text: blank, or an optional sign and digits with at most
// one point (no grouping, no exponent), with white space around. Any other text is counted as
// only its start, or as 0.
bool isStoredNumberText(std::string_view text);

}  // namespace cw
