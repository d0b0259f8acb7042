#include "typed_number.h"

#include "white_space.h"

#include <algorithm>
#include <vector>

namespace cw {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the grouping space at the start of the text (a space, a no-break space, a thin
// space or a narrow no-break space), 0 when there is none.
std::size_t spaceLength(std::string_view text) {
    for (std::string_view space : {" ", "\u00A0", "\u2009", "\u202F"}) {
        if (text.starts_with(space)) return space.size();
    }
    return 0;
}

// The text without a leading "+" or "-", and that sign ("" when none).
std::pair<std::string_view, std::string_view> splitSign(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return {text.substr(1), text.substr(0, 1)};
    return {text, {}};
}

// Groups of digits and the separators between them: '.', ',' or ' ' for any grouping space.
struct Pieces {
    std::vector<std::string> groups;  // one more than separators; the first or last may be empty
    std::vector<char> separators;
};

std::optional<Pieces> splitPieces(std::string_view body) {
    Pieces pieces;
    pieces.groups.emplace_back();
    while (!body.empty()) {
        const char c = body.front();
        if (isDigit(c)) {
            pieces.groups.back() += c;
            body.remove_prefix(1);
            continue;
        }
        char separator = 0;
        if (c == '.' || c == ',') {
            separator = c;
            body.remove_prefix(1);
        } else if (const std::size_t length = spaceLength(body)) {
            separator = ' ';
            body.remove_prefix(length);
        } else {
            return std::nullopt;
        }
        // Two separators in a row, or a separator that follows no digits other than a leading mark.
        if (pieces.groups.back().empty() && !(pieces.separators.empty() && separator != ' ')) return std::nullopt;
        pieces.separators.push_back(separator);
        pieces.groups.emplace_back();
    }
    return pieces;
}

// Digits grouped in threes ("1", "12,345", "1 234 567"), or in the Indian way with the last three
// and pairs before them ("1,23,456").
bool wellGrouped(const std::vector<std::string>& groups) {
    if (groups.size() == 1) return !groups.front().empty();
    const std::size_t first = groups.front().size();
    if (first < 1 || first > 3 || groups.back().size() != 3) return false;
    const auto middle = [&](std::size_t size) {
        return std::all_of(groups.begin() + 1, groups.end() - 1, [size](const auto& g) { return g.size() == size; });
    };
    return middle(3) || (first <= 2 && middle(2));
}

// Which separator, counted from 0, is the decimal mark; none when all of them group digits.
// Fails (an empty result inside) when the separators do not form one number.
std::optional<std::optional<std::size_t>> decimalIndex(const Pieces& pieces, DecimalMark mark) {
    const auto& separators = pieces.separators;
    if (separators.empty()) return std::optional<std::size_t>();
    const auto count = [&](char c) { return std::count(separators.begin(), separators.end(), c); };
    const std::size_t last = separators.size() - 1;
    const char lastSeparator = separators[last];
    const auto points = count('.');
    const auto commas = count(',');
    if (points == 0 && commas == 0) return std::optional<std::size_t>();  // spaces group digits
    // Grouping separators of one kind and the decimal mark last, once: "1.234,56", "1 234.56".
    const bool mixed = (points > 0 && commas > 0) || count(' ') > 0;
    if (mixed) {
        if (lastSeparator == ' ' || count(lastSeparator) != 1) return std::nullopt;
        const char grouping = separators.front();
        if (last > 0 && std::count(separators.begin(), separators.end() - 1, grouping) != std::ptrdiff_t(last))
            return std::nullopt;
        return std::optional<std::size_t>(last);
    }
    // One kind only: several of it group digits ("1.234.567"); one alone is a decimal mark unless
    // it could also be grouping ("1,234"), which the interface's decimal mark decides.
    if (separators.size() > 1) return std::optional<std::size_t>();
    const std::string& before = pieces.groups[0];
    const std::string& after = pieces.groups[1];
    const bool couldGroup = after.size() == 3 && !before.empty() && before.size() <= 3 && before.front() != '0';
    const char decimalChar = mark == DecimalMark::Comma ? ',' : '.';
    if (couldGroup && lastSeparator != decimalChar) return std::optional<std::size_t>();
    return std::optional<std::size_t>(0);
}

}  // namespace

std::optional<std::string> storedNumberText(std::string_view typed, DecimalMark mark) {
    const std::string_view text = trim(typed);
    if (text.empty()) return std::string();
    const auto [body, sign] = splitSign(text);
    const auto pieces = splitPieces(body);
    if (!pieces) return std::nullopt;
    const auto decimal = decimalIndex(*pieces, mark);
    if (!decimal) return std::nullopt;

    const std::size_t integerGroups = decimal->value_or(pieces->separators.size()) + 1;
    const std::vector<std::string> integer(pieces->groups.begin(), pieces->groups.begin() + integerGroups);
    const bool hasFraction = decimal->has_value();
    const std::string fraction = hasFraction ? pieces->groups.back() : std::string();
    // ".5" and "5." are numbers, "." is not; grouped digits must be grouped properly.
    if (integer.size() == 1 ? integer.front().empty() && fraction.empty() : !wellGrouped(integer))
        return std::nullopt;

    std::string stored(sign);
    for (const auto& group : integer) stored += group;
    if (hasFraction) stored += "." + fraction;
    return stored;
}

bool isStoredNumberText(std::string_view text) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty()) return true;
    const auto [body, sign] = splitSign(trimmed);
    const auto point = body.find('.');
    const std::string_view integer = body.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    const auto digits = [](std::string_view part) { return std::all_of(part.begin(), part.end(), isDigit); };
    return digits(integer) && digits(fraction) && integer.size() + fraction.size() > 0;
}

}  // namespace cw
