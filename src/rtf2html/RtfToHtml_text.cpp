/*
 * Helpers declared in the text header: a folder with its delimiter at the end, the code page from
 * the words that open the document, a font name made into a style family, and a folder
 * percent-encoded for a link.
 */
#include "RtfToHtml_text.h"

#include "rtf2html/RtfToHtml.h"

namespace orbuno::rtf2html {

std::string WithDelimiter(std::string_view folder) {
  std::string result(folder);
  if (!result.empty() && result.back() != PathDelimiter) result += PathDelimiter;
  return result;
}

std::int32_t CodePageOf(const TRtfTokens& rtf) {
  const auto outer = rtf.OuterGroup();
  if (!outer) return 0;
  for (TRtfTokens::Index at = rtf.Start(*outer);;) {
    const TRtfTokens::Item item = rtf.Read(at, *outer);
    // Only the words at the start of the outer group are searched: the first text, group or end
    // gives 0.
    if (item.type != TRtfTokens::Type::Word) return 0;
    if (item.text == "ansicpg") return StrToIntDef(item.parameter, 0);
    at = item.next;
  }
}

std::string FontFamily(std::string_view name) {
  const std::size_t end = name.find(';');
  std::string family;
  for (const char c : name.substr(0, end)) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127 || std::string_view(":(){}\\\"'<>`").find(c) != std::string_view::npos) continue;
    family += c;
  }
  // Empty or all blanks gives empty, so ";" alone gives "". "Times (x);" keeps "Times x" and then
  // gets ";" back.
  if (family.find_first_not_of(' ') == std::string::npos) return {};
  if (end != std::string_view::npos) family += ';';
  return family;
}

std::string LinkPath(std::string_view folder) {
  static const char digits[] = "0123456789ABCDEF";
  std::string link;
  for (const char c : folder) {
    const auto code = static_cast<unsigned char>(c);
    if (code <= 32 || code == 127 || c == '#' || c == '%' || c == '?') {
      link += '%';
      // The high then the low four bits as hex digits: a blank (32) becomes "%20".
      link += digits[code >> 4];
      link += digits[code & 15];
    } else {
      link += c;
    }
  }
  return link;
}

}  // namespace orbuno::rtf2html
