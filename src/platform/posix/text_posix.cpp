// On POSIX the "ANSI code page" is UTF-8, so conversions lose nothing.
#include <clocale>
#include <cwctype>
#include <locale.h>

#include "platform/text.h"

namespace orbuno::platform {

std::string ToAnsi(std::u16string_view text) { return ToUtf8(text); }
std::u16string FromAnsi(std::string_view text) { return FromUtf8(text); }

std::u16string ToUpper(std::u16string_view text) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= 0xD800 && c < 0xE000) continue;  // leave surrogates alone
    c = utf8 ? char16_t(towupper_l(wint_t(c), utf8)) : (c >= u'a' && c <= u'z' ? c - 32 : c);
  }
  return out;
}

}  // namespace orbuno::platform
