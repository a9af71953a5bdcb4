/*
 * Checks a dictionary INI file against its rules and reads answers from it. CheckDictionary first
 * looks at the file as a whole (first line, ENGLISH section), then runs a SectionChecker on each
 * section in file order and returns the first failing DictionaryCheck. Reason() turns that check
 * into one sentence. Inside a section, the number of key lines compared with Count picks a single
 * pass: one that looks for a missing StrK, or one that looks for an unexpected or repeated key.
 * ParseCount is shared by the checker and by ReadCount and DrawAnswer, so checking and reading
 * agree on what N is.
 */
#include "engine/Dictionary.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "engine/IniText.h"

namespace orbuno::engine {
namespace {

// Used as the count when Count does not parse, matching the 2147483647 the header promises. It is
// held in 64 bits, so count + 1 cannot overflow.
constexpr std::int64_t kNotANumber = std::numeric_limits<std::int32_t>::max();
// Names are cut to this many bytes in messages, and Shown appends "..." after the cut.
constexpr std::size_t kMaxShownName = 80;

std::string AnswerKey(std::int64_t k) { return std::string(kAnswerKeyPrefix) + std::to_string(k); }

// Tests the line untrimmed, so "[A]" is a header here but " [A]" is not.
bool IsSectionHeader(std::string_view line) {
  return !line.empty() && line.front() == '[' && line.back() == ']';
}

// Guesses UTF-16 from either UTF-16 byte-order mark or from any NUL byte in the first line, since
// UTF-8 text of this kind has no NUL.
bool LooksUtf16(std::string_view firstLine) {
  return firstLine.starts_with("\xFF\xFE") || firstLine.starts_with("\xFE\xFF") ||
         firstLine.find('\0') != std::string_view::npos;
}

// The number of an answer key StrK (no leading zero), or nothing.
std::optional<std::int64_t> AnswerNumber(std::string_view name) {
  // The prefix is matched case-folded and must be followed by at least one character. For example,
  // "Str" alone gives nothing.
  const std::size_t prefix = kAnswerKeyPrefix.size();
  if (name.size() <= prefix || !FoldedEqual{}(name.substr(0, prefix), kAnswerKeyPrefix)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(prefix);
  std::uint32_t number = 0;
  // from_chars into an unsigned type takes no sign, so "Str+1" and "Str-1" fail. "str12" gives 12.
  // "Str012" and "Str0" fail the leading-zero test, and trailing text such as "Str3x" fails the
  // end test.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size() || digits.front() == '0') {
    return std::nullopt;
  }
  return number;
}

bool IsExpectedKey(std::string_view name, std::int64_t count) {
  // Count is accepted in any letter case, and StrK only for 1 <= K <= count.
  if (FoldedEqual{}(name, kCountKey)) return true;
  const auto number = AnswerNumber(name);
  return number && *number >= 1 && *number <= count;
}

// The first of Str1..StrN that no key line of the section names. One pass
// over the lines marks the numbers named; a section of L lines names at
// most L numbers, so only 1..min(N, L) need a mark.
std::optional<std::int64_t> FirstMissingAnswer(const IniSection& section, std::int64_t count) {
  // Example: Count 5 with six lines Count, Str1, Str2, Str4, Str5, Str9. Here limit is 5, Str9 is
  // ignored, and 3 is returned. Sizing by lines rather than count keeps memory linear even when
  // Count is huge.
  const std::int64_t limit = std::min(count, static_cast<std::int64_t>(section.Entries().size()));
  std::vector<bool> named(static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)) + 1);
  for (const IniEntry& entry : section.Entries()) {
    const auto number = AnswerNumber(entry.name);
    if (number && *number <= limit) named[static_cast<std::size_t>(*number)] = true;
  }
  for (std::int64_t k = 1; k <= limit; ++k) {
    if (!named[static_cast<std::size_t>(k)]) return k;
  }
  // Reached only when 1..limit are all named. The next number, limit + 1, is then the first that
  // cannot have a line.
  return limit < count ? std::optional(limit + 1) : std::nullopt;
}

// A name as it may be shown in a message: control bytes escaped, long
// names shortened.
std::string Shown(std::string_view name) {
  std::string shown;
  for (const char c : name.substr(0, kMaxShownName)) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes and DEL become \xHH. For example, a tab (0x09) shows as "\x09", while bytes at
    // or above 0x80 pass through unchanged.
    if (byte < 0x20 || byte == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  if (name.size() > kMaxShownName) shown += "...";
  return shown;
}

std::string ExpectedKeys(std::int64_t count) {
  // Example: count 3 gives "the keys are Count and Str1 to Str3".
  if (count == 0) return "the only key is Count";
  if (count == 1) return "the keys are Count and Str1";
  return "the keys are Count and Str1 to " + AnswerKey(count);
}

class SectionChecker {
 public:
  explicit SectionChecker(const IniSection& section) : section_(section) {}

  // Checks one section and fills result_ as it goes, so any failure also carries the count and
  // Count's text.
  DictionaryCheck Check() {
    const std::optional<IniEntry> countLine = section_.Find(kCountKey);
    if (!countLine) return Fail(DictionaryRule::MissingCount, kCountKey);
    const std::optional<std::string_view> value =
        countLine->value ? std::optional(countLine->value->substr(0, IniFile::kMaxValueLength)) : std::nullopt;
    const auto parsed = value ? ParseCount(*value) : std::nullopt;
    result_.countValue = value.value_or("");
    result_.count = parsed.value_or(kNotANumber);
    const auto lines = static_cast<std::int64_t>(section_.Entries().size());

    // Tested first. With exactly N+1 lines, only a missing StrK can be wrong; a stray or repeated
    // key then shows up as the StrK it displaced. Example: Count 3 with lines Count, Str1, Str1,
    // Str3 reports Str2 as missing.
    if (lines == result_.count + 1) return CheckAnswerKeys();
    if (!parsed) return Fail(DictionaryRule::CountNotANumber, kCountKey);
    if (result_.count < 0) return Fail(DictionaryRule::NegativeCount, kCountKey);
    // More lines than N+1 means some line is unexpected or repeated. Fewer lines falls through to
    // the search for the first missing StrK.
    if (lines > result_.count + 1) return FindUnexpectedKey();
    return CheckAnswerKeys();
  }

 private:
  // Records the rule with this section's name and the key, then returns a copy of the accumulated
  // result.
  DictionaryCheck Fail(DictionaryRule rule, std::string_view key) {
    result_.valid = false;
    result_.rule = rule;
    result_.section = section_.Name();
    result_.key = key;
    return result_;
  }

  DictionaryCheck CheckAnswerKeys() {
    const auto missing = FirstMissingAnswer(section_, result_.count);
    return missing ? Fail(DictionaryRule::MissingAnswerKey, AnswerKey(*missing)) : result_;
  }

  // More key lines than Count allows (so N is below the number of lines):
  // the first line that is not one of the expected keys, or repeats one.
  // Key k (0 for Count) is marked when seen.
  DictionaryCheck FindUnexpectedKey() {
    // Count is between 0 and lines - 2 here, so the vector stays within the section's size.
    std::vector<bool> seen(static_cast<std::size_t>(result_.count) + 1);
    for (const IniEntry& entry : section_.Entries()) {
      if (!IsExpectedKey(entry.name, result_.count)) {
        return Fail(DictionaryRule::UnexpectedKey, entry.name);
      }
      // Count marks slot 0 and StrK marks slot K. IsExpectedKey has already bounded K by count.
      const auto k = static_cast<std::size_t>(AnswerNumber(entry.name).value_or(0));
      if (seen[k]) return Fail(DictionaryRule::DuplicateKey, entry.name);
      seen[k] = true;
    }
    return result_;  // not reached: N+1 distinct expected keys cannot be more than N+1 lines
  }

  const IniSection& section_;
  DictionaryCheck result_;
};

// Failures found at file level name no section.
DictionaryCheck FailFile(DictionaryRule rule, std::string_view key, bool looksUtf16) {
  DictionaryCheck result;
  result.valid = false;
  result.rule = rule;
  result.key = key;
  result.looksUtf16 = looksUtf16;
  return result;
}

}  // namespace

std::string DictionaryCheck::Reason() const {
  // Built for every rule, though the file-level rules do not use it.
  const std::string where = "section [" + Shown(section) + "]: key " + Shown(key);
  std::string reason;
  switch (rule) {
    case DictionaryRule::Valid:
      return "the dictionary is valid";
    case DictionaryRule::FirstLineIsHeader:
      reason = "the first line \"" + Shown(key) +
               "\" is a section header; begin the file with a comment or an empty line";
      break;
    case DictionaryRule::NoEnglishSection:
      reason = "there is no section [" + std::string(kEnglishSection) + "] with at least one key";
      break;
    case DictionaryRule::MissingCount:
      reason = where + " is missing";
      break;
    case DictionaryRule::CountNotANumber:
      reason = where + " is \"" + Shown(countValue) + "\", which is not a 32-bit integer";
      break;
    case DictionaryRule::NegativeCount:
      reason = where + " is " + std::to_string(count) + ", which is below 0";
      break;
    case DictionaryRule::UnexpectedKey:
      reason = where + " is not expected (Count is " + std::to_string(count) + ", so " +
               ExpectedKeys(count) + ")";
      break;
    case DictionaryRule::DuplicateKey:
      reason = where + " appears more than once";
      break;
    case DictionaryRule::MissingAnswerKey:
      reason = where + " is missing (Count is " + std::to_string(count) + ")";
      break;
  }
  // The UTF-16 hint is appended to whatever rule failed.
  if (looksUtf16) reason += "; the file looks like UTF-16 text, but dictionaries are stored as UTF-8";
  return reason;
}

DictionaryCheck CheckDictionary(const IniFile& ini) {
  // The first line is kept as stored, byte-order mark included. A UTF-8 mark before "[" therefore
  // stops the line from counting as a header.
  const bool looksUtf16 = LooksUtf16(ini.FirstLine());
  if (IsSectionHeader(ini.FirstLine())) {
    return FailFile(DictionaryRule::FirstLineIsHeader, ini.FirstLine(), looksUtf16);
  }
  // HasSection also requires at least one key line, so an empty [ENGLISH] fails here.
  if (!ini.HasSection(kEnglishSection)) {
    return FailFile(DictionaryRule::NoEnglishSection, {}, looksUtf16);
  }
  // Sections are checked in file order. Only the first failure is returned, with the file-level
  // UTF-16 guess copied in.
  for (const IniSection& section : ini.Sections()) {
    DictionaryCheck result = SectionChecker(section).Check();
    if (!result.valid) {
      result.looksUtf16 = looksUtf16;
      return result;
    }
  }
  return {};
}

DictionaryCheck CheckDictionary(std::string_view fileBytes) {
  // Over keeps views into fileBytes; the IniFile lives only for this call.
  return CheckDictionary(IniFile::Over(fileBytes));
}

std::optional<std::int32_t> ParseCount(std::string_view value) {
  // One sign, then "$" or "0x"/"0X" for hexadecimal, then digits. For example, "+0x10" gives 16,
  // while "--5" and "0x-5" fail because unsigned from_chars takes no sign.
  const bool negative = value.starts_with('-');
  if (negative || value.starts_with('+')) value.remove_prefix(1);
  int base = 10;
  if (value.starts_with('$')) {
    base = 16;
    value.remove_prefix(1);
  } else if (value.starts_with("0x") || value.starts_with("0X")) {
    base = 16;
    value.remove_prefix(2);
  }
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), magnitude, base);
  // An empty digit part ("-", "$"), trailing text, or digits past 64 bits all give nothing.
  if (value.empty() || error != std::errc{} || end != value.data() + value.size()) return std::nullopt;

  // A negative value may reach one further than a positive one. "-2147483648" gives INT32_MIN,
  // while "2147483648" gives nothing.
  const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return std::nullopt;
  const auto signedValue = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -signedValue : signedValue);
}

std::int32_t ReadCount(const IniFile& ini, std::string_view section) {
  const auto value = ini.ReadValue(section, kCountKey);
  // A missing key, a key without a value and an unparsable value all read as 0.
  return value ? ParseCount(*value).value_or(0) : 0;
}

std::u16string ReadAnswer(const IniFile& ini, std::string_view section, std::int64_t k) {
  return ReadText(ini, section, AnswerKey(k));
}

std::u16string DrawAnswer(const IniFile& ini, std::string_view section, Random& random) {
  // Negative counts are treated as 0. The drawn number plus one names the key, so a draw of 0
  // reads Str1.
  const auto count = static_cast<std::uint32_t>(std::max(ReadCount(ini, section), 0));
  return ReadAnswer(ini, section, std::int64_t{random.Below(count)} + 1);
}

}  // namespace orbuno::engine
