#pragma once

#include <string_view>

namespace orbuno::datatest {

// Strict UTF-8: sequences of one to four bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF, nothing cut short.
bool IsValidUtf8(std::string_view text);

}  // namespace orbuno::datatest
