// Small text helpers of the converter: character references, surrogates,
// the document's code page, colours, font families and link paths.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "RtfTokens.h"

namespace orbuno::rtf2html {

// A folder with its path delimiter at the end (none added to an empty one).
std::string WithDelimiter(std::string_view folder);

// "&#N;" for a character code, in a buffer of the caller's. `written`:
// the code as the text writes it, used as it stands when it is the same
// decimal number (no sign, no leading zero), as most are.
inline std::string_view CharacterReference(std::int64_t code, char (&buffer)[16], std::string_view written = {}) {
  buffer[0] = '&';
  buffer[1] = '#';
  char* end = buffer + 2;
  if (!written.empty() && written.size() <= 6 && written[0] >= '1' && written[0] <= '9') {
    for (const char digit : written) *end++ = digit;  // a few characters: no call to a copy routine
  } else {
    end = std::to_chars(buffer + 2, buffer + sizeof buffer - 1, code).ptr;
  }
  *end++ = ';';
  return {buffer, static_cast<std::size_t>(end - buffer)};
}

inline constexpr std::int64_t ReplacementCharacter = 0xFFFD;
inline bool IsHighSurrogate(std::int64_t code) { return code >= 0xD800 && code <= 0xDBFF; }
inline bool IsLowSurrogate(std::int64_t code) { return code >= 0xDC00 && code <= 0xDFFF; }

// A "\u" word's number that is its character's reference as written: one
// to six digits without a leading zero, a character and no surrogate.
inline bool IsPlainReference(std::string_view number) {
  if (number.empty() || number.size() > 6 || number[0] < '1' || number[0] > '9') return false;
  if (number.size() <= 4) return true;  // below the surrogates
  std::int64_t code = 0;
  for (const char digit : number) code = code * 10 + (digit - '0');
  return code <= 0x10FFFF && !IsHighSurrogate(code) && !IsLowSurrogate(code);
}

// The code page the document names among the words that open it.
std::int32_t CodePageOf(const TRtfTokens& rtf);

// The colour table entry at an index; the default colour (none) for an
// index outside the table.
inline std::string_view ColorOrDefault(const std::vector<std::string>& colors, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= colors.size()) return {};
  return colors[static_cast<std::size_t>(index)];
}

// A font name as a font family in a style: only what a family name can
// hold. It ends at its ";" (which is kept, as the output has always shown
// it), and characters that could end the property or open a function, a
// URL, a string or markup are dropped.
std::string FontFamily(std::string_view name);

// A folder as part of a link: blanks, "#", "%" and "?" would end or change
// the path, so they are percent-encoded.
std::string LinkPath(std::string_view folder);

}  // namespace orbuno::rtf2html
