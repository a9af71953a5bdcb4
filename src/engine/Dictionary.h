#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/IniFile.h"
#include "engine/Random.h"

namespace orbuno::engine {

// The section every dictionary must have, and the fallback language.
inline constexpr std::string_view kEnglishSection = "ENGLISH";
inline constexpr std::string_view kCountKey = "Count";
inline constexpr std::string_view kAnswerKeyPrefix = "Str";

// The rule a dictionary breaks, in the order the rules are checked.
enum class DictionaryRule {
  Valid,
  FirstLineIsHeader,  // the first line is a section header
  NoEnglishSection,   // no ENGLISH section with at least one key
  MissingCount,       // a section without the key Count
  CountNotANumber,    // Count is not a 32-bit integer
  NegativeCount,      // Count is below 0
  UnexpectedKey,      // a key other than Count and Str1..StrN
  DuplicateKey,       // a key name that appears twice
  MissingAnswerKey,   // one of Str1..StrN is missing
};

struct DictionaryCheck {
  bool valid = true;
  DictionaryRule rule = DictionaryRule::Valid;
  std::string section;     // the section at fault, as written in the file
  std::string key;         // the key at fault (or the first line, for FirstLineIsHeader)
  std::string countValue;  // the stored value of Count, for the Count rules
  std::int64_t count = 0;  // N, the number of answers the section declares
  bool looksUtf16 = false; // the bytes look like UTF-16 text

  // One English sentence naming the rule, the section and the key, e.g.
  // "section [RUSSIAN]: key Str7 is missing (Count is 12)".
  std::string Reason() const;
};

// Checks a dictionary file against the rules, in their order, and stops at
// the first rule broken:
//   1. the first line (as stored, byte-order mark included) is not a section
//      header, i.e. does not both start with "[" and end with "]";
//   2. a section ENGLISH holds at least one key;
//   3. every section, in file order, has a key Count whose value N is an
//      integer (decimal, or hexadecimal after "$" or "0x"; anything else
//      reads as 2147483647), and exactly N+1 key lines: Count and Str1 to
//      StrN, in any letter case and without leading zeros.
// Time is linear in the file.
DictionaryCheck CheckDictionary(const IniFile& ini);
DictionaryCheck CheckDictionary(std::string_view fileBytes);

// The 32-bit integer a Count value stands for: decimal, or hexadecimal
// after "$" or "0x", with an optional sign; nothing when it is not one.
std::optional<std::int32_t> ParseCount(std::string_view value);

// N, the value of Count in the section; 0 when absent or not a number.
std::int32_t ReadCount(const IniFile& ini, std::string_view section);

// The answer StrK of the section, decoded (see ReadText): kMissingText when
// the key is missing, the empty text when it is not valid UTF-8.
std::u16string ReadAnswer(const IniFile& ini, std::string_view section, std::int64_t k);

// Draws one answer of the section: k uniform in 1..N, then ReadAnswer.
std::u16string DrawAnswer(const IniFile& ini, std::string_view section, Random& random);

}  // namespace orbuno::engine
