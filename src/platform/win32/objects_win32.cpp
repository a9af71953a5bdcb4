/*
 * Wraps the creation and release of GDI and USER objects so that each success moves a per-kind
 * counter in one process-wide Live record. GDI, menu, icon, hook and draw-DIB counts change only
 * when the system call succeeds. Windows are kept as a set of handles instead, and counted when
 * the totals are read. LiveObjects reads this module's totals, and ProcessObjects adds the totals
 * of other backend copies by sending LiveObjectsMessage to their hidden windows.
 */
#include "platform/win32/objects_win32.h"

#include <algorithm>
#include <unordered_set>

namespace orbuno::platform::win32 {

namespace {

struct Live {
  ObjectCounts counts{};
  std::unordered_set<HWND> windows;  // pruned when counted: a parent takes its children along
};

Live& State() {
  static Live live;
  return live;
}

void Add(ObjectKind kind, long change) { State().counts[size_t(kind)] += change; }

ObjectKind GdiKindOf(HGDIOBJ object) {
  switch (GetObjectType(object)) {
    case OBJ_DC:
    case OBJ_MEMDC:
      return ObjectKind::kDeviceContext;
    case OBJ_FONT:
      return ObjectKind::kFont;
    case OBJ_BITMAP:
      return ObjectKind::kBitmap;
    case OBJ_BRUSH:
      return ObjectKind::kBrush;
    case OBJ_REGION:
      return ObjectKind::kRegion;
    default:
      return ObjectKind::kOtherGdi;
  }
}

// Called for each top-level window and always returns TRUE, so the enumeration goes on. It passes
// over windows of other processes or of another class. For the rest, data is the caller's
// ObjectCounts, and the receiving hidden window adds its own module's counts to it.
BOOL CALLBACK AskBackendWindow(HWND window, LPARAM data) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[64];
  if (process != GetCurrentProcessId() || !GetClassNameW(window, name, 64) || Wide(kBackendWindowClass) != std::wstring_view(name))
    return TRUE;
  // This module's own window is counted directly.
  if (reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)) != ModuleInstance())
    SendMessageW(window, LiveObjectsMessage(), 0, data);
  return TRUE;
}

}  // namespace

const char* ObjectKindName(ObjectKind kind) {
  // The names follow the enum's order one to one, so a new kind needs its name at the same
  // position here.
  static const char* const kNames[kObjectKinds] = {"dc",     "font",   "bitmap", "brush", "region", "gdi-other",
                                                   "drawdib", "window", "menu",   "icon",  "hook"};
  return kNames[size_t(kind)];
}

// Relies on the enum listing every GDI kind, kDrawDib included, before kWindow.
bool IsGdiKind(ObjectKind kind) { return kind < ObjectKind::kWindow; }

HGDIOBJ CountGdi(HGDIOBJ object) {
  if (object) Add(GdiKindOf(object), 1);
  return object;
}

void DeleteGdi(HGDIOBJ object) {
  if (!object) return;
  // The type and kind are read before deleting, because a deleted handle no longer has a type to
  // ask for.
  const DWORD type = GetObjectType(object);
  const ObjectKind kind = GdiKindOf(object);
  const bool deleted = type == OBJ_MEMDC || type == OBJ_DC ? DeleteDC(static_cast<HDC>(object)) : DeleteObject(object);
  if (deleted) Add(kind, -1);
}

bool SetWindowRegion(HWND window, HRGN region) {
  if (SetWindowRgn(window, region, TRUE)) {
    // On success the region belongs to the system and leaves this module's count. A null region
    // just removes the window's region and changes no count.
    if (region) Add(ObjectKind::kRegion, -1);
    return true;
  }
  DeleteGdi(region);
  return false;
}

HDC GetDc(HWND window) {
  HDC dc = GetDC(window);
  if (dc) Add(ObjectKind::kDeviceContext, 1);
  return dc;
}

void ReleaseDc(HWND window, HDC dc) {
  if (dc && ReleaseDC(window, dc)) Add(ObjectKind::kDeviceContext, -1);
}

HWND NewWindow(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y, int width,
               int height, HWND parent, void* param) {
  HWND window =
      CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, nullptr, ModuleInstance(), param);
  if (window) State().windows.insert(window);
  return window;
}

void DestroyCountedWindow(HWND window) {
  if (!window) return;
  DestroyWindow(window);
  State().windows.erase(window);
}

HMENU NewPopupMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu) Add(ObjectKind::kMenu, 1);
  return menu;
}

void DestroyCountedMenu(HMENU menu) {
  if (menu && DestroyMenu(menu)) Add(ObjectKind::kMenu, -1);
}

HICON CountIcon(HICON icon) {
  if (icon) Add(ObjectKind::kIcon, 1);
  return icon;
}

void DestroyCountedIcon(HICON icon) {
  if (icon && DestroyIcon(icon)) Add(ObjectKind::kIcon, -1);
}

HHOOK NewHook(int type, HOOKPROC procedure) {
  HHOOK hook = SetWindowsHookExW(type, procedure, nullptr, GetCurrentThreadId());
  if (hook) Add(ObjectKind::kHook, 1);
  return hook;
}

void RemoveHook(HHOOK hook) {
  if (hook && UnhookWindowsHookEx(hook)) Add(ObjectKind::kHook, -1);
}

void CountDrawDib(bool opened) { Add(ObjectKind::kDrawDib, opened ? 1 : -1); }

ObjectCounts LiveObjects() {
  Live& live = State();
  // Windows destroyed without DestroyCountedWindow, such as children taken along with their
  // parent, drop out here once IsWindow fails.
  std::erase_if(live.windows, [](HWND window) { return !IsWindow(window); });
  ObjectCounts counts = live.counts;
  counts[size_t(ObjectKind::kWindow)] = long(live.windows.size());
  return counts;
}

ObjectCounts ProcessObjects() {
  ObjectCounts counts = LiveObjects();
  EnumWindows(AskBackendWindow, reinterpret_cast<LPARAM>(&counts));
  return counts;
}

UINT LiveObjectsMessage() {
  // RegisterWindowMessageW returns the same number for the same name in every module of the
  // process, which lets separate copies of the backend reach one another.
  static const UINT message = RegisterWindowMessageW(L"OrbunoLiveObjects");
  return message;
}

}  // namespace orbuno::platform::win32
