// A windowed control that draws itself: the window system asks it to erase
// its background and to paint, and reports the mouse, moves and resizes.
// The handlers run on the UI thread.
#pragma once

#include <functional>
#include <string>

#include "platform/controls.h"

namespace orbuno::platform {

enum class MouseButton { kLeft, kRight, kMiddle };

class CustomControl : public Control {
 public:
  CustomControl(Control* parent, std::string name);
  ~CustomControl() override;

  // Asks the window system for a paint request (and an erase request first
  // when `erase`); several requests before it comes make one.
  void Invalidate(bool erase = true);
  // Has the window system deliver a waiting paint request now.
  void Update();

  // What the window system asks. The surface is the window's, for the call.
  std::function<bool(NativeHandle surface)> onEraseBackground;  // true: erased
  std::function<void(NativeHandle surface)> onPaint;
  std::function<void()> onMoved;
  std::function<void()> onResized;
  std::function<void()> onDisplayChange;  // the screen's mode changed

  std::function<void(MouseButton, Point)> onMouseDown;
  std::function<void(Point)> onMouseMove;
  std::function<void(MouseButton, Point)> onMouseUp;
  std::function<void()> onDoubleClick;

  // From the backend (or the automation API): each runs its handler through
  // RunHandler. Points are in the control's client coordinates.
  void UserMouseDown(MouseButton button, Point at);
  void UserMouseMove(Point at);
  void UserMouseUp(MouseButton button, Point at);
  void UserDoubleClick();
  // A paint request with the window's surface: erase when asked, then paint.
  void PaintRequest(NativeHandle surface, bool erase);
  void EraseRequest(NativeHandle surface);

 protected:
  void BoundsChanged(const Rect& old) override;
};

// Backend side: invalidation of a custom control's window.
void InvalidateCustomControl(CustomControl& control, bool erase);
void UpdateCustomControl(CustomControl& control);
void ForgetCustomControl(CustomControl& control);  // it is going

// Invalidates a rectangle (client coordinates; null: all) of any control's
// window, with erasing when asked.
void InvalidateControl(Control& control, const Rect* rect, bool erase);
// The control's window rectangle on the screen.
Rect ScreenRectOf(const Control& control);

// A call-window hook on the UI thread: sees each message sent to a window of
// the thread before the window does (message number and target window). One
// hook at a time; a second replaces the first.
using CallWindowHook = std::function<void(NativeHandle window, unsigned message)>;
bool SetCallWindowHook(CallWindowHook hook);
void RemoveCallWindowHook();

}  // namespace orbuno::platform
