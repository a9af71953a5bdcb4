// Headless custom controls: a paint request is a posted task, made once for
// all the invalidations before it; the call-window hook sees the messages
// the automation API delivers.
#include <map>

#include "platform/custom_control.h"
#include "platform/headless.h"
#include "platform/headless_media.h"
#include "platform/raster.h"
#include "platform/system.h"

namespace orbuno::platform {

namespace {

std::map<CustomControl*, bool>& Pending() {  // control -> erase first
  static std::map<CustomControl*, bool> pending;
  return pending;
}

CallWindowHook& Hook() {
  static CallWindowHook hook;
  return hook;
}

void Deliver(CustomControl& control) {
  auto found = Pending().find(&control);
  if (found == Pending().end()) return;
  const bool erase = found->second;
  Pending().erase(found);
  if (Hook()) Hook()(control.Handle(), headless::kMessagePaint);
  WindowSurface surface(control);
  control.PaintRequest(surface.Surface(), erase);
}

void DeliverAll() {
  while (!Pending().empty()) Deliver(*Pending().begin()->first);
}

}  // namespace

void InvalidateCustomControl(CustomControl& control, bool erase) {
  auto& pending = Pending();
  const bool first = pending.empty();
  pending[&control] = pending[&control] || erase;
  if (first) PostTask(DeliverAll);
}

void UpdateCustomControl(CustomControl& control) { Deliver(control); }

void ForgetCustomControl(CustomControl& control) { Pending().erase(&control); }

void InvalidateControl(Control& control, const Rect*, bool erase) {
  // Only custom controls paint themselves headless.
  if (control.Kind() == ControlKind::kCustom) static_cast<CustomControl&>(control).Invalidate(erase);
}

Rect ScreenRectOf(const Control& control) {
  int x = 0, y = 0;
  for (const Control* c = &control; c; c = c->Parent()) {
    x += c->Bounds().left;
    y += c->Bounds().top;
  }
  return {x, y, x + control.Bounds().Width(), y + control.Bounds().Height()};
}

bool SetCallWindowHook(CallWindowHook hook) {
  Hook() = std::move(hook);
  return true;
}

void RemoveCallWindowHook() { Hook() = nullptr; }

namespace headless {

void SendWindowMessage(Control& control, unsigned message) {
  if (Hook()) Hook()(control.Handle(), message);
}

}  // namespace headless

}  // namespace orbuno::platform
