/*
 * Connects a self-drawing control to the backend. Invalidation, updates and removal go to free
 * functions the backend provides. Each request the backend delivers runs the matching handler
 * through RunHandler. Moves and resizes are derived from the old and new bounds.
 */
#include "platform/custom_control.h"

#include "platform/system.h"

namespace orbuno::platform {

CustomControl::CustomControl(Control* parent, std::string name)
    : Control(ControlKind::kCustom, std::move(name), parent) {
  CreatePeer();
}

CustomControl::~CustomControl() { ForgetCustomControl(*this); }

void CustomControl::Invalidate(bool erase) { InvalidateCustomControl(*this, erase); }
void CustomControl::Update() { UpdateCustomControl(*this); }

void CustomControl::UserMouseDown(MouseButton button, Point at) {
  // The handler may be unset; it is checked before being wrapped.
  if (onMouseDown) RunHandler([&] { onMouseDown(button, at); });
}

void CustomControl::UserMouseMove(Point at) {
  if (onMouseMove) RunHandler([&] { onMouseMove(at); });
}

void CustomControl::UserMouseUp(MouseButton button, Point at) {
  if (onMouseUp) RunHandler([&] { onMouseUp(button, at); });
}

void CustomControl::UserDoubleClick() { RunHandler(onDoubleClick); }

void CustomControl::PaintRequest(NativeHandle surface, bool erase) {
  // Erasing and painting run in one RunHandler call, with erase first. The result of
  // onEraseBackground is not used here.
  RunHandler([&] {
    if (erase && onEraseBackground) onEraseBackground(surface);
    if (onPaint) onPaint(surface);
  });
}

void CustomControl::EraseRequest(NativeHandle surface) {
  if (onEraseBackground) RunHandler([&] { onEraseBackground(surface); });
}

void CustomControl::BoundsChanged(const Rect& old) {
  // Position and size are compared separately, so a change of both fires onMoved and then
  // onResized.
  if (old.left != Bounds().left || old.top != Bounds().top) RunHandler(onMoved);
  if (old.Width() != Bounds().Width() || old.Height() != Bounds().Height()) RunHandler(onResized);
}

}  // namespace orbuno::platform
