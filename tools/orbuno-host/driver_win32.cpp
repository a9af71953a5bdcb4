#ifdef _WIN32
#include "driver.h"
#include "capture_win32.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iterator>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/imaging/imaging.h"
#include "platform/raster.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/win32/control_names.h"
#include "platform/win32/win32.h"
#include "ui_shot.h"

namespace orbuno::host {

namespace {

constexpr wchar_t kQuestionForm[] = L"TQuestionForm";

HWND QuestionWindow() { return FindWindowW(kQuestionForm, nullptr); }

// The message boxes shown so far. The host runs unattended: a box is told on
// stderr as "[CAPTION] TEXT", as the headless host tells it, and answered
// with its first button (OK, or Yes).
std::size_t boxesShown = 0;
HWND lastBox = nullptr;  // answered, and perhaps not closed yet

BOOL CALLBACK MatchMessageBox(HWND window, LPARAM found) {
  wchar_t name[8];
  // A dialog with the box's text control and none of the file or font
  // dialogs' name fields.
  if (!IsWindowVisible(window) || !GetClassNameW(window, name, int(std::size(name))) ||
      std::wcscmp(name, L"#32770") != 0 || !GetDlgItem(window, 0xFFFF) || GetDlgItem(window, 0x47C) ||
      GetDlgItem(window, 0x480) || GetDlgItem(window, 0x470))
    return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Runs inside the box's own modal loop, which dispatches the thread's timers.
void CALLBACK AnswerMessageBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), MatchMessageBox, LPARAM(&box));
  if (!box || (box == lastBox && IsWindow(box))) return;
  lastBox = box;
  ++boxesShown;
  platform::Print(stderr, "[%s] %s\n", platform::ToUtf8(platform::win32::WindowText(box)).c_str(),
                  platform::ToUtf8(platform::win32::WindowText(GetDlgItem(box, 0xFFFF))).c_str());
  std::fflush(stderr);
  PostMessageW(box, WM_COMMAND, GetDlgItem(box, IDYES) ? IDYES : IDOK, 0);
}

}  // namespace

platform::Bitmap CaptureWindow(HWND window) {
  // The client area: the frame and caption are the window manager's, and a
  // display without one (Xvfb) leaves them black.
  RECT rect;
  GetClientRect(window, &rect);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  platform::Bitmap picture;
  picture.width = rect.right - rect.left;
  picture.height = rect.bottom - rect.top;
  picture.rgba.resize(std::size_t(picture.width) * picture.height * 4);
  // What the screen shows of the window (it is in front: it was just
  // activated), read a band of rows at a time: 32-bit Wine's own copy of a
  // read takes memory of its Unix side, of which a large address aware
  // process (orbuno-host.exe) has little, and a read of a few megabytes
  // there fails whole.
  constexpr int kBandRows = 32;
  HDC screen = GetDC(nullptr);
  for (int top = 0; top < picture.height; top += kBandRows) {
    const platform::Rect band{int(rect.left), int(rect.top) + top, int(rect.right),
                              int(rect.top) + std::min(top + kBandRows, picture.height)};
    const platform::Bitmap rows = platform::ReadPixels(platform::NativeHandle(screen), band);
    std::copy(rows.rgba.begin(), rows.rgba.end(),
              picture.rgba.begin() + std::ptrdiff_t(std::size_t(top) * picture.width * 4));
  }
  ReleaseDC(nullptr, screen);
  return picture;
}

void InitWindowSystem() { SetTimer(nullptr, 0, 100, AnswerMessageBox); }

bool QuestionWindowExists() { return QuestionWindow() != nullptr; }

bool QuestionWindowVisible() {
  HWND window = QuestionWindow();
  return window && IsWindowVisible(window);
}

bool TypeQuestion(const std::u16string& question) {
  HWND window = QuestionWindow();
  if (!window || !IsWindowVisible(window)) return false;
  HWND memo = platform::win32::FindNamedControl(window, u"meQuestion");
  if (!memo) return false;
  // Typed key by key, as a user would: the edit reports its changes itself.
  SendMessageW(memo, EM_SETSEL, 0, -1);
  SendMessageW(memo, WM_CLEAR, 0, 0);
  for (char16_t unit : question) SendMessageW(memo, WM_CHAR, unit, 1);
  return true;
}

void ClickFire() {
  if (HWND button = platform::win32::FindNamedControl(QuestionWindow(), u"btFireup"))
    SendMessageW(button, BM_CLICK, 0, 0);
}

bool PressPluginHotKey() {
  // The key press as the system delivers it: WM_HOTKEY with the plug-in's
  // atom to the window that registered it.
  HWND window = QuestionWindow();
  const ATOM atom = FindAtomW(L"Orbuno");
  if (!window || !atom || !HotKeyTaken()) return false;
  SendMessageW(window, WM_HOTKEY, atom, MAKELPARAM(MOD_CONTROL | MOD_WIN, 'Q'));
  return true;
}

bool HotKeyTaken() {
  const int probe = 0xBFFF;
  if (RegisterHotKey(nullptr, probe, MOD_CONTROL | MOD_WIN, 'Q')) {
    UnregisterHotKey(nullptr, probe);
    return false;
  }
  return true;
}

bool Wait(const std::function<bool()>& done, unsigned milliseconds) {
  return platform::RunMessageLoop(done, milliseconds);
}

std::size_t MessageBoxCount() { return boxesShown; }

bool SaveQuestionWindowShot(const std::string& path) {
  HWND window = QuestionWindow();
  if (!window || !IsWindowVisible(window)) return false;
  Wait([] { return false; }, 200);  // let it paint
  ui::SaveShot(CaptureWindow(window), path);
  return true;
}

namespace {

// The ball window while it is shown, else null.
HWND ShownBall() {
  HWND form = FindWindowW(L"TAnimForm", nullptr);
  return form && IsWindowVisible(form) ? form : nullptr;
}

}  // namespace

bool BallShown() { return ShownBall() != nullptr; }

std::u16string BallAnswer() {
  HWND form = ShownBall();
  if (!form) return u"";
  HWND ball = platform::win32::FindNamedControl(form, u"aviBall");
  if (!ball) return u"";
  return platform::win32::WindowText(ball);
}

bool SaveBallShot(const std::string& path) {
  HWND form = ShownBall();
  if (!form) return false;
  // The answer was just written: the screen shows a window's drawing a little
  // later (Wine puts it on the display while the thread waits for messages).
  Wait([] { return false; }, 400);
  ui::SaveShot(CaptureWindow(form), path);
  return true;
}

bool RecordSound(const std::string&) { return false; }

std::string SoundRecordError() { return {}; }

}  // namespace orbuno::host
#endif
