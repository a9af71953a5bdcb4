// The file the log viewer's HTML export writes: the converter's 8-bit HTML
// in the system's ANSI code page, as UTF-16 little-endian text after the
// byte-order mark FF FE, each of its lines (ended by CR, LF or CR LF)
// followed by CR LF.
#pragma once

#include <string>
#include <string_view>

#include "platform/files_aside.h"

namespace orbuno {

// Makes the file's bytes while the HTML comes in pieces, and hands them on
// in pieces of its own: an export need not hold either whole.
class THtmlExportEncoder {
 public:
  explicit THtmlExportEncoder(const platform::FileWriter& write);

  // The next piece of the HTML. A piece may end inside a character.
  void Add(std::string_view html);
  // The HTML is complete: the rest goes out, and the last line's CR LF.
  void Finish();

 private:
  friend std::string HtmlExportBytes(std::u16string_view html);
  void EncodeAnsi(std::string_view bytes);
  // Characters of 8-bit ASCII or of wide text.
  template <typename Char>
  void Encode(std::basic_string_view<Char> text);
  void Encode(std::u16string_view text) { Encode<char16_t>(text); }
  void Flush();

  const platform::FileWriter& write_;
  std::string pending_;  // the end of the last piece, which may be cut inside a character
  std::string out_;      // bytes not yet handed on
  bool afterCr_ = false;   // the last character was a CR: a LF next ends no line
  bool lineOpen_ = false;  // characters since the last line break
};

// The whole file for an HTML text already wide.
std::string HtmlExportBytes(std::u16string_view html);

}  // namespace orbuno
