// OLE strings from the system's allocator, shared with the host.
#include "platform/win32/win32.h"

#include <oleauto.h>

#include <new>

#include "platform/ole.h"

namespace orbuno::platform {

char16_t* OleAllocString(std::u16string_view text) {
  // Empty text gives null rather than an allocated empty string; OleStringLength and OleToString
  // treat null as empty.
  if (text.empty()) return nullptr;
  BSTR string = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
  if (!string) throw std::bad_alloc();
  return reinterpret_cast<char16_t*>(string);
}

void OleFreeString(char16_t* text) { SysFreeString(reinterpret_cast<BSTR>(text)); }

std::uint32_t OleStringLength(const char16_t* text) {
  return SysStringLen(reinterpret_cast<BSTR>(const_cast<char16_t*>(text)));
}

std::u16string OleToString(const char16_t* text) {
  // The copy takes the stored length rather than stopping at a zero, so embedded zeros are kept;
  // it needs a string made by OleAllocString.
  return text ? std::u16string(text, OleStringLength(text)) : std::u16string();
}

}  // namespace orbuno::platform
