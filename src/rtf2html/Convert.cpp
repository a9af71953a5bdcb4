/*
 * Converts text to integers for the RTF-to-HTML code, raising EConvertError with the offending
 * text made printable when it fails, and raises the index-range error too.
 */
#include "rtf2html/Convert.h"

#include <charconv>

namespace orbuno::rtf2html {

namespace {

// Bytes that are no printable text are shown as \xHH, so that a message
// never carries raw control bytes to the user's screen.
std::string Printable(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    // Byte 10, for example, becomes \x0A: high nibble 0, low nibble 10.
    if (code < 32 || code == 127) {
      out += "\\x";
      out += digits[code >> 4];
      out += digits[code & 15];
    } else {
      out += c;
    }
  }
  return out;
}

[[noreturn]] void RaiseNotAnInteger(std::string_view text) {
  throw EConvertError("'" + Printable(text) + "' is not a valid integer value");
}

bool ParseDecimal(std::string_view text, std::int32_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  auto [end, error] = std::from_chars(first, last, value);
  // The whole text must be digits with an optional leading minus; "12 ", "+3", "" and values
  // beyond the 32-bit range all fail.
  return error == std::errc() && end == last && !text.empty();
}

}  // namespace

std::int32_t StrToInt(std::string_view text) {
  std::int32_t value = 0;
  if (!ParseDecimal(text, value)) RaiseNotAnInteger(text);
  return value;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback) {
  std::int32_t value = 0;
  return ParseDecimal(text, value) ? value : fallback;
}

std::uint8_t HexToByte(std::string_view digits) {
  unsigned value = 0;
  const char* first = digits.data();
  const char* last = first + digits.size();
  auto [end, error] = std::from_chars(first, last, value, 16);
  // One or two hex digits with no prefix or sign are taken: "1F" gives 31, while "100" or "" is
  // rejected with a '$' before the text.
  if (digits.empty() || digits.size() > 2 || error != std::errc() || end != last) {
    RaiseNotAnInteger("$" + std::string(digits));
  }
  return static_cast<std::uint8_t>(value);
}

void RaiseIndexError(std::int64_t index) {
  throw EConvertError("Index " + std::to_string(index) + " out of range.");
}

}  // namespace orbuno::rtf2html
