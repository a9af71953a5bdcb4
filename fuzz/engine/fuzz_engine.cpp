// Any bytes as a translation file or an answer dictionary: reading, checking,
// decoding and drawing an answer must never crash or misbehave.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Dictionary.h"
#include "engine/IniFile.h"
#include "engine/IniText.h"
#include "engine/Random.h"
#include "engine/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orbuno::engine;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const IniFile ini = IniFile::Parse(bytes);
  const DictionaryCheck check = CheckDictionary(ini);
  (void)check.Reason();
  Random random(1);
  for (const IniSection& section : ini.Sections()) {
    (void)DrawAnswer(ini, section.Name(), random);
    // A lookup walks the section, so only the first keys are looked up:
    // all of them would make a large input quadratic.
    int looked = 0;
    for (const IniEntry& entry : section.Entries()) {
      if (++looked > 64) break;
      (void)ReadText(ini, section.Name(), entry.name);
    }
  }
  (void)DecodeUtf8Strict(bytes);
  return 0;
}
