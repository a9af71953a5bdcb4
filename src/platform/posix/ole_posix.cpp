// OLE strings with the system's layout: a 4-byte byte length, the UTF-16
// text, a terminating zero. The pointer handed out addresses the text.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/ole.h"

namespace orbuno::platform {

char16_t* OleAllocString(std::u16string_view text) {
  if (text.empty()) return nullptr;
  const std::uint32_t bytes = std::uint32_t(text.size() * sizeof(char16_t));
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(char16_t)));
  if (!block) throw std::bad_alloc();
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<char16_t*>(block + sizeof bytes);
  std::memcpy(chars, text.data(), bytes);
  chars[text.size()] = 0;
  return chars;
}

void OleFreeString(char16_t* text) {
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

std::uint32_t OleStringLength(const char16_t* text) {
  if (!text) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - sizeof bytes, sizeof bytes);
  return bytes / sizeof(char16_t);
}

std::u16string OleToString(const char16_t* text) {
  return text ? std::u16string(text, OleStringLength(text)) : std::u16string();
}

}  // namespace orbuno::platform
