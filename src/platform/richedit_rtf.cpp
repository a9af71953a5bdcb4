// The RTF of a rich-text view's content, laid out as a rich-edit control
// writes it: a header with the font and colour tables, then the text with a
// control word wherever the colour or the weight changes, and \par where a
// paragraph ends.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "platform/richedit.h"
#include "platform/text.h"

namespace orbuno::platform {

namespace {

void AppendColor(std::string& rtf, Color color) {
  char entry[48];
  std::snprintf(entry, sizeof entry, "\\red%u\\green%u\\blue%u;", unsigned(color & 0xFF),
                unsigned((color >> 8) & 0xFF), unsigned((color >> 16) & 0xFF));
  rtf += entry;
}

// One character of text. Only ASCII stands for itself: everything else is
// written by its Unicode number, so no code page can change it.
void AppendChar(std::string& rtf, char16_t c) {
  switch (c) {
    case u'\\':
      rtf += "\\\\";
      return;
    case u'{':
      rtf += "\\{";
      return;
    case u'}':
      rtf += "\\}";
      return;
    case u'\t':
      rtf += "\\tab ";
      return;
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7F) {
    rtf += char(c);
  } else if (c >= 0x80) {
    char number[16] = "\\u";
    char* end = std::to_chars(number + 2, number + sizeof number - 1, std::int16_t(c)).ptr;  // signed, as RTF counts
    *end++ = '?';
    rtf.append(number, end);
  }
  // Other control characters have no place in the text.
}

// The most bytes AppendChar writes for a character (or a paragraph end
// for CR or LF).
std::size_t MostBytes(char16_t c) {
  if (c >= 0x80) return 9;  // "\u-32768?"
  if (c == u'\r' || c == u'\n') return 6;
  if (c == u'\t') return 5;
  return 2;
}

// Appends a number in decimal.
void AppendNumber(std::string& rtf, std::size_t value) {
  char digits[24];
  rtf.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

std::string WriteRichEditRtf(const RichEdit& edit) {
  std::vector<Color> colors;
  std::size_t runs = 0;
  edit.ForEachRun([&](const RichEdit::Run& run) {
    ++runs;
    if (std::find(colors.begin(), colors.end(), run.format.color) == colors.end()) colors.push_back(run.format.color);
  });
  const Font& font = edit.GetFont();

  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 ";
  rtf += ToUtf8(font.name);
  rtf += ";}}\r\n{\\colortbl ;";
  for (Color color : colors) AppendColor(rtf, color);
  rtf += "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs" + std::to_string(std::max(font.size, 1) * 2) + " ";

  // Room for all of it at once: memory reserved but never written costs
  // nothing, while growing step by step would copy a large text again
  // and again and hold two copies at each step.
  const std::u16string& text = edit.Text();
  std::size_t most = rtf.size() + runs * 16 + 4;
  for (const char16_t c : text) most += MostBytes(c);
  rtf.reserve(most);
  bool bold = false;
  bool afterCr = false;  // a LF right after a CR ends no second paragraph
  edit.ForEachRun([&](const RichEdit::Run& run) {
    const size_t index = std::find(colors.begin(), colors.end(), run.format.color) - colors.begin();
    rtf += "\\cf";
    AppendNumber(rtf, index + 1);
    if (run.format.bold != bold) rtf += run.format.bold ? "\\b" : "\\b0";
    bold = run.format.bold;
    rtf += ' ';
    const size_t end = size_t(run.start + run.length);
    for (size_t i = size_t(run.start); i < end; ++i) {
      const char16_t c = text[i];
      const bool lfOfCrLf = c == u'\n' && afterCr;
      afterCr = c == u'\r';
      if (lfOfCrLf) continue;
      if (c == u'\r' || c == u'\n')  // CR LF, a lone CR or a lone LF
        rtf += "\\par\r\n";
      else
        AppendChar(rtf, c);
    }
  });
  rtf += "}\r\n";
  return rtf;
}

}  // namespace orbuno::platform
