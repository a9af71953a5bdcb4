// Text in a Windows code page as UTF-8, given in pieces that may split a
// character of a double-byte code page.
#pragma once

#include <string>
#include <string_view>

class CodePageToUtf8 {
 public:
  // Windows code page numbers (1251, 1252, 932, ...); 65001 is UTF-8 itself.
  // A code page the system cannot convert gives false from Valid.
  explicit CodePageToUtf8(int codePage);
  ~CodePageToUtf8();
  CodePageToUtf8(const CodePageToUtf8&) = delete;
  CodePageToUtf8& operator=(const CodePageToUtf8&) = delete;

  bool Valid() const;
  // The UTF-8 text of a piece; bytes that begin a character the piece does
  // not finish wait for the next one. A byte that is no character of the
  // code page becomes U+FFFD.
  std::string Convert(std::string_view piece);
  // What is left over at the end, as U+FFFD.
  std::string Finish();

 private:
  int codePage_;
  std::string pending_;  // the start of a character cut by the piece's end
  void* converter_ = nullptr;
};
