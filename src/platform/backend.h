// What each backend (Win32, headless) provides to the common control code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/controls.h"

namespace orbuno::platform {

class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual NativeHandle Handle() const = 0;
  // The control's state changed; show the change.
  virtual void Reflect(Property what) = 0;
};

class TimerPeer {
 public:
  virtual ~TimerPeer() = default;
  virtual void Start(std::uint32_t milliseconds) = 0;  // (re)starts the period
  virtual void Stop() = 0;
};

std::unique_ptr<ControlPeer> MakeControlPeer(Control& control);
std::unique_ptr<TimerPeer> MakeTimerPeer(Timer& timer);
void ShowPopupMenu(PopupMenu& menu, Point screen);
NativeHandle LoadIconFromFile(const std::string& path);  // a UTF-8 name; throws IoError
void DestroyIconHandle(NativeHandle icon);
Rect ScreenWorkArea();

}  // namespace orbuno::platform
