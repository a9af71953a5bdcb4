/*
 * Converts text in a numbered code page to UTF-8 piece by piece. Bytes that end a piece
 * mid-character wait in pending_ and are prepended to the next Convert call. On Windows the system
 * calls convert through UTF-16; elsewhere an iconv handle opened by the constructor does the work
 * and is closed by the destructor. Callers feed pieces in order and then call Finish, which turns
 * any bytes still pending into replacement characters.
 */
#include "code_page.h"

#include <cerrno>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

#ifdef _WIN32

CodePageToUtf8::CodePageToUtf8(int codePage) : codePage_(codePage) {}
CodePageToUtf8::~CodePageToUtf8() = default;

// 65001 is accepted without asking the system, because Convert returns such text unchanged.
bool CodePageToUtf8::Valid() const { return codePage_ == 65001 || IsValidCodePage(static_cast<UINT>(codePage_)); }

std::string CodePageToUtf8::Convert(std::string_view piece) {
  std::string text = pending_ + std::string(piece);
  pending_.clear();
  if (codePage_ == 65001) return text;
  // a lead byte at the very end waits for its trail byte
  std::size_t end = 0;
  // The walk steps two bytes for a lead byte and one for any other. Only a lead byte in the last
  // position stops it, so at most that one byte is held back.
  while (end < text.size()) {
    const bool lead = IsDBCSLeadByteEx(static_cast<UINT>(codePage_), static_cast<BYTE>(text[end])) != 0;
    if (lead && end + 1 == text.size()) break;
    end += lead ? 2 : 1;
  }
  pending_ = text.substr(end);
  text.resize(end);
  if (text.empty()) return {};
  // The first call measures the UTF-16 length and the second fills it. The UTF-8 step below uses
  // the same measure-then-fill pair.
  const int wide = MultiByteToWideChar(static_cast<UINT>(codePage_), 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(static_cast<UINT>(codePage_), 0, text.data(), static_cast<int>(text.size()), utf16.data(), wide);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

#else

CodePageToUtf8::CodePageToUtf8(int codePage) : codePage_(codePage) {
  // 65001 is opened as UTF-8; any other number becomes CP plus the number. If iconv rejects the
  // name, converter_ stays null and Valid is false.
  const std::string from = codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
  const iconv_t converter = iconv_open("UTF-8", from.c_str());
  if (converter != reinterpret_cast<iconv_t>(-1)) converter_ = converter;
}

CodePageToUtf8::~CodePageToUtf8() {
  if (converter_ != nullptr) iconv_close(static_cast<iconv_t>(converter_));
}

bool CodePageToUtf8::Valid() const { return converter_ != nullptr; }

std::string CodePageToUtf8::Convert(std::string_view piece) {
  std::string text = pending_ + std::string(piece);
  pending_.clear();
  // The buffer starts at three output bytes per input byte plus 16, and E2BIG doubles it.
  std::string utf8(text.size() * 3 + 16, '\0');
  char* in = text.data();
  std::size_t inLeft = text.size();
  char* out = utf8.data();
  std::size_t outLeft = utf8.size();
  while (inLeft > 0) {
    // A call that succeeds has consumed all the input, so the loop ends.
    if (iconv(static_cast<iconv_t>(converter_), &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == EINVAL) {  // a character cut by the piece's end
      pending_.assign(in, inLeft);
      break;
    }
    if (errno == E2BIG) {
      // resize may move the buffer, so out is rebuilt from the count already written.
      const std::size_t used = static_cast<std::size_t>(out - utf8.data());
      utf8.resize(utf8.size() * 2);
      out = utf8.data() + used;
      outLeft = utf8.size() - used;
      continue;
    }
    // no character of the code page: one replacement for the byte
    if (outLeft < Replacement.size()) {
      const std::size_t used = static_cast<std::size_t>(out - utf8.data());
      utf8.resize(utf8.size() + 16);
      out = utf8.data() + used;
      outLeft = utf8.size() - used;
    }
    for (const char c : Replacement) *out++ = c;
    outLeft -= Replacement.size();
    ++in;
    --inLeft;
  }
  utf8.resize(static_cast<std::size_t>(out - utf8.data()));
  return utf8;
}

#endif

// Each leftover byte becomes one replacement character, and pending_ is emptied.
std::string CodePageToUtf8::Finish() {
  std::string rest;
  for (std::size_t i = 0; i < pending_.size(); ++i) rest += Replacement;
  pending_.clear();
  return rest;
}
