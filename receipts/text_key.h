// Marks an English text that reaches `translate` later, through a variable: a label handed to a
// helper, a notice shown by the screen. It changes nothing at run time; scripts/l10n-keys reads
// the marked texts as translation keys, so every table is checked against them.
#pragma once

namespace cw {

template <class Text>
constexpr Text textKey(Text english) {
    return english;
}

}  // namespace cw
