// The drafts the crash test's writer stores over and over: large, and each different from the
// others in every part, so a mix of two can never pass for one of them.
#pragma once

#include <string>

namespace cw::test {

inline constexpr int CrashDraftCount = 5;

inline std::string crashDraft(int index) {
    const std::size_t size = 100'000 + 60'000 * static_cast<std::size_t>(index);
    return R"({"draft":)" + std::to_string(index) + R"(,"fill":")" +
           std::string(size, static_cast<char>('a' + index)) + R"("})";
}

}  // namespace cw::test
