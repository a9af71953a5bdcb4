// The Win32 side of the richer control kinds (pages, radio groups, lists,
// spin edits, picture buttons): how their state goes into the system's
// common controls, and how the user's changes come back. Used by the control
// peers (controls_win32.cpp); not for code above the platform layer.
#pragma once

#include <vector>

#include "platform/controls.h"
#include "platform/win32/win32.h"

namespace orbuno::platform::win32 {

inline constexpr char16_t kPanelClass[] = u"OrbunoPanel";

// Extra windows a kind needs beside its own (the spin edit's arrows, a
// hint's tool tip), destroyed with the peer.
struct KindExtras {
  HWND upDown = nullptr;
  HWND toolTip = nullptr;
  std::vector<HWND> radios;
};

// After the control's window is made.
void CreateKindExtras(Control& control, HWND window, KindExtras& extras);
void DestroyKindExtras(KindExtras& extras);
// Shows a change of state that is the kind's own; false when there is none.
bool ReflectKind(Control& control, HWND window, KindExtras& extras, Property what);
// After the window was moved or sized.
void PlaceKind(Control& control, HWND window, KindExtras& extras);
// A notice from the control's window (WM_COMMAND code or WM_NOTIFY), or from
// one of its extra windows (`from`). The control's events may destroy the peer.
void KindCommand(Control& control, HWND window, const KindExtras& extras, HWND from, WORD code);
void KindNotify(Control& control, HWND window, const NMHDR& notice);
// Messages of the kind's own window before the system's handling: true when handled.
bool KindMessage(Control& control, HWND window, const KindExtras& extras, UINT message, WPARAM wParam,
                 LPARAM lParam, LRESULT& result);
// Draws an owner-drawn picture button.
void DrawPictureButton(const Control& control, const DRAWITEMSTRUCT& item);

}  // namespace orbuno::platform::win32
