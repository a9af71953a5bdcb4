// OLE strings: length-prefixed UTF-16 from the system's shared allocator
// (4-byte byte length before the text, a terminating zero after it). The host
// and the plug-in free each other's strings, so both must use these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orbuno::platform {

char16_t* OleAllocString(std::u16string_view text);  // null for empty text
void OleFreeString(char16_t* text);                  // null is fine
std::uint32_t OleStringLength(const char16_t* text);   // in characters; 0 for null
std::u16string OleToString(const char16_t* text);

// Owns one OLE string for the duration of a call.
class OleString {
 public:
  explicit OleString(std::u16string_view text) : text_(OleAllocString(text)) {}
  ~OleString() { OleFreeString(text_); }
  OleString(const OleString&) = delete;
  OleString& operator=(const OleString&) = delete;
  char16_t* get() const { return text_; }

 private:
  char16_t* text_;
};

}  // namespace orbuno::platform
