#pragma once

#include <string>
#include <string_view>

#include "engine/IniFile.h"

namespace orbuno::engine {

// What a text reads as when its key is missing.
inline constexpr std::string_view kMissingText = "No such string in the settings file!";

// The value of a key decoded from UTF-8 by DecodeUtf8Strict: kMissingText
// when the key is missing, the empty text when the stored bytes are not
// valid UTF-8 (after the cut to IniFile::kMaxValueLength bytes). Serves
// the translations and the answers alike.
std::u16string ReadText(const IniFile& ini, std::string_view section, std::string_view key);

}  // namespace orbuno::engine
