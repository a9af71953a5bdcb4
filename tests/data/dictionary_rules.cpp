/*
 * Checks a dictionary's bytes with the test's own INI parser and returns the first broken rule as
 * text, or an empty string when none is broken. DictionaryFault rejects a first line that is a
 * bracketed header and requires an ENGLISH section that has keys. It then hands each section, in
 * file order, to SectionFault. That needs a Count that parses, exactly Count + 1 keys, and every
 * key from Str1 to StrCount.
 */
#include "dictionary_rules.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "ini_file.h"

namespace orbuno::datatest {
namespace {

// Count is a 32-bit integer, decimal or hexadecimal with "$" or "0x".
std::optional<std::int32_t> ParseCount(std::string_view text) {
    int base = 10;
    bool negative = false;
    if (text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // Parsed into 64 bits so that the magnitude of INT32_MIN fits before the range check:
    // "-$80000000" gives 2147483648, which negates to INT32_MIN and is kept.
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // An empty digit string, a parse error (including a value too big for 64 bits) or any trailing
    // character rejects the whole text.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string SectionFault(const IniSection& section) {
    const std::string where = "section [" + section.name + "]: ";
    const std::optional<std::string> countText = section.Find("Count");
    if (!countText) return where + "no Count";
    const std::optional<std::int32_t> count = ParseCount(*countText);
    if (!count) return where + "Count is not a number";
    // The Str keys plus the Count key itself, so Count 3 needs exactly 4 entries; widening keeps
    // Count + 1 from overflowing at INT32_MAX, and a negative Count never matches because Count
    // itself is one entry.
    if (static_cast<std::int64_t>(section.entries.size()) != std::int64_t{*count} + 1) {
        return where + "Count is " + std::to_string(*count) + " but there are " + std::to_string(section.entries.size()) + " keys";
    }
    // A repeated key can make the size right while a StrN is absent (Count 2 with Str1 twice),
    // which this loop catches.
    for (std::int32_t i = 1; i <= *count; ++i) {
        if (!section.Find("Str" + std::to_string(i))) return where + "no Str" + std::to_string(i);
    }
    return {};
}

}  // namespace

std::string DictionaryFault(std::string_view text) {
    const IniFile ini = ParseIni(text);
    // Tested on the untrimmed first line as ParseIni stores it, with any byte-order mark still in
    // front.
    if (!ini.firstLine.empty() && ini.firstLine.front() == '[' && ini.firstLine.back() == ']') {
        return "the first line is a section header";
    }
    const IniSection* english = ini.Find("ENGLISH");
    // Found without regard to case, and only the first section of that name is checked for keys.
    if (!english || english->entries.empty()) return "no ENGLISH section with keys";
    for (const IniSection& section : ini.sections) {
        if (std::string fault = SectionFault(section); !fault.empty()) return fault;
    }
    return {};
}

}  // namespace orbuno::datatest
