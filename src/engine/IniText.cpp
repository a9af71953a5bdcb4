/*
 * Reads one INI key as UTF-16, falling back to kMissingText when it is absent.
 */
#include "engine/IniText.h"

#include "engine/Utf8.h"

namespace orbuno::engine {

std::u16string ReadText(const IniFile& ini, std::string_view section, std::string_view key) {
  return DecodeUtf8Strict(ini.ReadString(section, key, kMissingText));
}

}  // namespace orbuno::engine
