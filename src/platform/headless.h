// The headless window system of the POSIX build: windows are in-memory
// objects. This is its automation side, through which tests and orbuno-host
// find windows, read their state and drive them as a user would.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"

namespace orbuno::platform::headless {

// --- clock -----------------------------------------------------------------
// The virtual clock moves only with Advance; the real one with the wall clock.
void UseVirtualClock();
void UseRealClock();
bool UsesVirtualClock();
std::uint64_t NowMilliseconds();
// Virtual clock: moves time on, delivering posted tasks and due timer ticks in order.
void Advance(std::uint32_t milliseconds);
// Delivers posted tasks and due ticks without moving the clock.
void Pump();

// --- windows ---------------------------------------------------------------
std::vector<Form*> Forms();
Form* FindForm(std::string_view className);
Control* FindControl(std::string_view formClass, std::string_view controlName);
Form* ActiveForm();
Control* FocusedControl();
// Clears focus and activation records (the start of a test).
void ResetWindows();

// --- input -----------------------------------------------------------------
void TypeText(Control& control, std::u16string text);
void Click(Control& control);
// Enter in a control: a line break where the control wants it, else the
// window's default button.
void PressEnter(Control& control);
// Returns whether a window had the key registered.
bool PressHotKey(unsigned modifiers, unsigned virtualKey);
void SetCursorPos(Point screen);

// --- message boxes ---------------------------------------------------------
struct MessageBoxRecord {
  NativeHandle owner = 0;
  std::u16string text;
  std::u16string caption;
  unsigned flags = 0;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
void ClearMessageBoxes();
// The next boxes are answered with these, in order; then with the first button.
void QueueMessageBoxAnswer(int answer);
// Boxes are also printed on stderr; tests may turn that off.
void SetEchoMessageBoxes(bool echo);

// --- drawing surfaces ------------------------------------------------------
// A surface to hand to code that draws (as a device context); what is drawn
// on it is recorded. With a size it also has pixels (platform/raster.h).
NativeHandle CreateSurface();
NativeHandle CreateSurface(int width, int height);
// Gives the surface back; its record goes with it.
void DestroySurface(NativeHandle surface);
struct DrawRecord {
  enum class Kind { kTransparentBackground, kBitmap, kText } kind;
  Rect rect;
  int bitmapWidth = 0, bitmapHeight = 0;
  std::u16string text;
  Font font;
  unsigned format = 0;
};
const std::vector<DrawRecord>& Drawings(NativeHandle surface);

// --- common dialogs ------------------------------------------------------
// How the next file or font dialog is answered: a path, a font, or cancel.
struct DialogAnswer {
  enum class Kind { kCancel, kFile, kFont } kind = Kind::kCancel;
  std::u16string path;
  Font font;
};
void QueueDialogAnswer(DialogAnswer answer);
// The dialogs shown so far: what they were given. A dialog without a queued
// answer is cancelled.
struct DialogRecord {
  enum class Kind { kOpenFile, kSaveFile, kFont } kind;
  NativeHandle owner = 0;
  std::u16string filter;
  std::u16string initialDir;
  Font font;
};
const std::vector<DialogRecord>& Dialogs();
void ClearDialogs();  // and the queued answers

// --- menus, shell, hot keys, atoms -----------------------------------------
// The menu on screen (a copy of what was popped up), or null.
const PopupMenu* OpenMenu();
Point OpenMenuPoint();
void ChooseMenuItem(int index);  // runs the item (when enabled) and closes the menu
void CloseMenu();

const std::vector<std::u16string>& ShellOpened();
void ClearShellOpened();

struct HotKeyRecord {
  NativeHandle window = 0;
  int id = 0;
  unsigned modifiers = 0;
  unsigned virtualKey = 0;
};
std::vector<HotKeyRecord> HotKeys();
int AtomCount();

}  // namespace orbuno::platform::headless
