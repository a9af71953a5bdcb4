// Controls that draw themselves, on Windows: paint, erase, mouse and display
// messages reach the control; the call-window hook watches the thread.
#include "platform/custom_control.h"
#include "platform/system.h"
#include "platform/win32/objects_win32.h"
#include "platform/win32/win32.h"

#include <windowsx.h>

namespace orbuno::platform {

namespace {

// The control's native handle read as a window handle; the callers below skip their work when it
// is null.
HWND Window(const Control& control) { return reinterpret_cast<HWND>(control.Handle()); }

// Process-wide state of the one call-window hook: the system's hook handle and the callback that
// HookProc hands each message to.
struct Hook {
  HHOOK handle = nullptr;
  CallWindowHook callback;
};

// A function-local static, made on first use, so HookProc, SetCallWindowHook and
// RemoveCallWindowHook all share one Hook.
Hook& TheHook() {
  static Hook hook;
  return hook;
}

LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
  // The next hook first; its result is the answer.
  const LRESULT result = CallNextHookEx(TheHook().handle, code, wParam, lParam);
  // Only HC_ACTION carries a CWPSTRUCT in lParam; other codes are passed on without the callback,
  // which gets the target window and message id but not the message's parameters.
  if (code == HC_ACTION && TheHook().callback) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    TheHook().callback(reinterpret_cast<NativeHandle>(message->hwnd), message->message);
  }
  return result;
}

}  // namespace

namespace win32 {

// Returns true when the message is consumed, with `result` as the window procedure's answer, and
// false to let the caller's default handling run.
bool CustomControlMessage(CustomControl& control, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT& result) {
  const Point at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  result = 0;
  switch (message) {
    case WM_ERASEBKGND:
      control.EraseRequest(reinterpret_cast<NativeHandle>(wParam));
      // Nonzero tells the system the background was erased, so it does not fill it again.
      result = 1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // A surface may come with the request (WM_PRINTCLIENT-like callers).
      if (wParam) {
        control.PaintRequest(reinterpret_cast<NativeHandle>(wParam), false);
        return true;
      }
      // BeginPaint validates the update region and must pair with EndPaint on the same
      // PAINTSTRUCT; without them the window would keep receiving WM_PAINT.
      HDC dc = BeginPaint(window, &paint);
      control.PaintRequest(reinterpret_cast<NativeHandle>(dc), false);
      EndPaint(window, &paint);
      return true;
    }
    case WM_LBUTTONDOWN:
      // Capture on left press keeps move and release messages coming while the pointer is dragged
      // outside the window; the right button takes no capture.
      SetCapture(window);
      control.UserMouseDown(MouseButton::kLeft, at);
      return true;
    case WM_RBUTTONDOWN:
      control.UserMouseDown(MouseButton::kRight, at);
      return true;
    case WM_MOUSEMOVE:
      control.UserMouseMove(at);
      return true;
    case WM_LBUTTONUP:
      // Releasing only a capture this window holds leaves any capture taken elsewhere in place.
      if (GetCapture() == window) ReleaseCapture();
      control.UserMouseUp(MouseButton::kLeft, at);
      return true;
    case WM_RBUTTONUP:
      control.UserMouseUp(MouseButton::kRight, at);
      return true;
    case WM_LBUTTONDBLCLK:
      control.UserDoubleClick();
      return true;
    case WM_DISPLAYCHANGE:
      RunHandler(control.onDisplayChange);
      // Returning false after the handler lets the default processing of WM_DISPLAYCHANGE still
      // run.
      return false;
    default:
      return false;
  }
}

}  // namespace win32

void InvalidateCustomControl(CustomControl& control, bool erase) {
  if (HWND window = Window(control)) InvalidateRect(window, nullptr, erase);
}

void UpdateCustomControl(CustomControl& control) {
  if (HWND window = Window(control)) UpdateWindow(window);
}

void ForgetCustomControl(CustomControl&) {}

// A null rect invalidates the whole client area; otherwise the Rect is copied field by field into
// a RECT.
void InvalidateControl(Control& control, const Rect* rect, bool erase) {
  HWND window = Window(control);
  if (!window) return;
  if (!rect) {
    InvalidateRect(window, nullptr, erase);
    return;
  }
  const RECT area{rect->left, rect->top, rect->right, rect->bottom};
  InvalidateRect(window, &area, erase);
}

// With no window the zeroed RECT gives an empty rect at 0,0; otherwise the coordinates are screen
// ones and include the frame.
Rect ScreenRectOf(const Control& control) {
  RECT rect{};
  if (HWND window = Window(control)) GetWindowRect(window, &rect);
  return {int(rect.left), int(rect.top), int(rect.right), int(rect.bottom)};
}

// The callback is replaced on every call, but the system hook is installed only once; returns
// whether a hook is installed.
bool SetCallWindowHook(CallWindowHook hook) {
  TheHook().callback = std::move(hook);
  if (!TheHook().handle)
    TheHook().handle = win32::NewHook(WH_CALLWNDPROC, HookProc);
  return TheHook().handle != nullptr;
}

// Resetting TheHook() drops both handle and callback, so the next SetCallWindowHook installs a
// fresh hook.
void RemoveCallWindowHook() {
  win32::RemoveHook(TheHook().handle);
  TheHook() = {};
}

}  // namespace orbuno::platform
