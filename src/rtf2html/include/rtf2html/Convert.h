// Common ground of the RTF and HTML document models: the document base
// class, the error every converter failure raises and the number
// conversions both readers share.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orbuno::rtf2html {

// Base of TRtfDocument and THtmlDocument.
class TConvertedDocument {};

// Every failure of the reader, the writer and the converter; the message is
// English text meant for the user.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decimal text (an optional "-" then digits) as a signed 32-bit number.
// Anything else raises "'TEXT' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// Like StrToInt, but gives `fallback` where StrToInt would fail.
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);

// One or two hexadecimal digits as a byte; anything else raises the same
// error as StrToInt, quoting the text with its "$" prefix.
std::uint8_t HexToByte(std::string_view digits);

// "Index N out of range." as an error.
[[noreturn]] void RaiseIndexError(std::int64_t index);

}  // namespace orbuno::rtf2html
