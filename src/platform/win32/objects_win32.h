// Every GDI and USER object the Win32 backend makes or lets go passes through
// here, which keeps live counts by kind, so that a leak shows as a count that
// grows (the system's own counts, GetGuiResources, are not everywhere: Wine
// gives 0). Not for code above the platform layer.
#pragma once

#include <array>

#include "platform/win32/win32.h"

namespace orbuno::platform::win32 {

enum class ObjectKind {
  // GDI
  kDeviceContext,  // memory DCs and window DCs taken with GetDC
  kFont,
  kBitmap,  // DIB sections too
  kBrush,
  kRegion,
  kOtherGdi,  // pens, palettes, metafiles
  kDrawDib,   // draw-DIB handles (they hold GDI objects of their own)
  // USER
  kWindow,
  kMenu,
  kIcon,
  kHook,
};
inline constexpr int kObjectKinds = int(ObjectKind::kHook) + 1;
using ObjectCounts = std::array<long, kObjectKinds>;

// "dc", "font", ...
const char* ObjectKindName(ObjectKind kind);
bool IsGdiKind(ObjectKind kind);

// A new GDI object (font, bitmap, brush, region, memory DC), counted by its
// type; null is passed through uncounted.
HGDIOBJ CountGdi(HGDIOBJ object);
template <class Handle>
Handle NewGdi(Handle object) {
  return static_cast<Handle>(CountGdi(static_cast<HGDIOBJ>(object)));
}
// Deletes a GDI object made through NewGdi (DeleteDC for a memory DC).
void DeleteGdi(HGDIOBJ object);
// Gives a window its region (null: none), which the system owns from then
// on; a region the window refused is deleted.
bool SetWindowRegion(HWND window, HRGN region);
// A window's DC (the screen's for null), and its release.
HDC GetDc(HWND window);
void ReleaseDc(HWND window, HDC dc);

// A new window, counted while it exists (children go with their parent).
HWND NewWindow(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y, int width,
               int height, HWND parent, void* param = nullptr);
void DestroyCountedWindow(HWND window);
HMENU NewPopupMenu();
void DestroyCountedMenu(HMENU menu);
HICON CountIcon(HICON icon);
void DestroyCountedIcon(HICON icon);
HHOOK NewHook(int type, HOOKPROC procedure);  // for the calling thread
void RemoveHook(HHOOK hook);
// A draw-DIB handle opened (true) or closed (false).
void CountDrawDib(bool opened);

// This module's live objects.
ObjectCounts LiveObjects();
// The live objects of every copy of the backend in this process (the
// program's own and each plug-in library's): the others answer through
// their hidden windows.
ObjectCounts ProcessObjects();
// The message a backend's hidden window answers with its live objects
// (LPARAM: the ObjectCounts to add them to).
UINT LiveObjectsMessage();

}  // namespace orbuno::platform::win32
