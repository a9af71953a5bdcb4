// The library's named bitmaps: RT_BITMAP resources of the module the backend
// is linked into (the DLL), which hold packed bitmaps.
#include "platform/resources.h"

#include <string>

#include "platform/text.h"
#include "platform/win32/win32.h"

namespace orbuno::platform {

std::span<const std::uint8_t> ResourceBitmapBytes(std::string_view name) {
  const std::u16string wide = FromUtf8(name);
  HRSRC found = FindResourceW(win32::ModuleInstance(), win32::Wide(wide), MAKEINTRESOURCEW(2) /* RT_BITMAP */);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(win32::ModuleInstance(), found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return {};
  return {static_cast<const std::uint8_t*>(bytes), SizeofResource(win32::ModuleInstance(), found)};
}

}  // namespace orbuno::platform
