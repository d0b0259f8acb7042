/*
 * Remembers the place of the file last announced and appends it to each later step. An announcing
 * step is shown as it is and replaces the remembered place.
 */
#include "batch_progress.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace cw {
namespace {

bool digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c); });
}

// "(2 of 5)" at the end of "Reading <name> (2 of 5)"; empty for any other step.
std::string_view announcedPlace(std::string_view step) {
    if (!step.starts_with("Reading ") || !step.ends_with(')')) return {};
    const auto open = step.rfind(" (");
    // The parenthesis must come after the name: "Reading (1 of 2)" finds " (" at 7 and is refused.
    if (open == std::string_view::npos || open < 8) return {};
    const std::string_view place = step.substr(open + 1);
    const std::string_view inside = place.substr(1, place.size() - 2);
    const auto of = inside.find(" of ");
    if (of == std::string_view::npos || !digits(inside.substr(0, of)) || !digits(inside.substr(of + 4))) return {};
    return place;
}

}  // namespace

std::string BatchProgress::line(const std::string& step) {
    if (const std::string_view place = announcedPlace(step); !place.empty()) {
        place_ = place;
        return step;
    }
    // Before any file is announced, a step is shown bare.
    return place_.empty() ? step : step + " " + place_;
}

}  // namespace cw
