#pragma once

#include <string>
#include <string_view>

namespace orbuno::datatest {

// Checks a dictionary file's bytes against the rules the plug-in applies
// before it draws an answer from it. Returns an empty text for a valid
// dictionary, else what is wrong.
std::string DictionaryFault(std::string_view text);

}  // namespace orbuno::datatest
