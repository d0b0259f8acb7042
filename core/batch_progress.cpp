#include "batch_progress.h"

#include <regex>

namespace cw {

std::string BatchProgress::line(const std::string& step) {
    static const std::regex announced(R"(^Reading .* (\(\d+ of \d+\))$)");
    if (std::smatch match; std::regex_match(step, match, announced)) {
        place_ = match[1];
        return step;
    }
    return place_.empty() ? step : step + " " + place_;
}

}  // namespace cw
