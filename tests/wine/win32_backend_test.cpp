// The Win32 backend against the real window system (run under Wine by
// win32-backend-test.sh): controls become real windows, the user's actions
// come back to the controls, timers and tasks arrive, files and texts cross
// the system boundary intact.
#include <windows.h>
#undef AddAtom
#undef DrawText

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/ole.h"
#include "platform/richedit.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/win32/control_names.h"

namespace orbuno::platform {
namespace {

HWND Window(const Control& control) { return reinterpret_cast<HWND>(control.Handle()); }

// GetWindowTextW returns the characters copied without the terminator, so a 512-slot buffer keeps
// at most 511 characters and longer texts are cut.
std::u16string WindowText(HWND window) {
  wchar_t buffer[512];
  const int length = GetWindowTextW(window, buffer, int(std::size(buffer)));
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), size_t(length));
}

// Delivers what is waiting in the message queue.
void Pump() { RunMessageLoop([] { return false; }, 50); }

// --- text, OLE strings, files --------------------------------------------------

TEST(Win32Text, AnsiRoundTripAndUpperCaseOfAllScripts) {
  EXPECT_EQ(FromAnsi(ToAnsi(u"Orbuno 2.0, ok?")), u"Orbuno 2.0, ok?");
  EXPECT_EQ(ToAnsi(u""), "");
  EXPECT_EQ(ToUpper(u"ёжик, café, orb"), u"ЁЖИК, CAFÉ, ORB");
}

TEST(Win32Ole, StringsHaveTheSystemLayout) {
  // An empty text allocates nothing, and a null string reads back as empty with length zero.
  EXPECT_EQ(OleAllocString(u""), nullptr);
  EXPECT_EQ(OleStringLength(nullptr), 0u);
  EXPECT_EQ(OleToString(nullptr), u"");
  // Five characters with a zero in the middle; the length constructor keeps the zero and the '!'
  // after it.
  const std::u16string text(u"Шар\0!", 5);  // an inner zero is kept
  OleString ole(text);
  std::uint32_t bytes;
  // The four bytes before the characters hold the length in bytes, without the terminator: 5
  // characters times 2 bytes is 10.
  std::memcpy(&bytes, reinterpret_cast<const char*>(ole.get()) - 4, 4);
  EXPECT_EQ(bytes, 10u);
  // A terminating zero follows the counted characters, and the inner zero survives the round trip.
  EXPECT_EQ(ole.get()[5], u'\0');
  EXPECT_EQ(OleToString(ole.get()), text);
}

class Win32Files : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The Cyrillic folder name makes every path in these tests non-ASCII; CreateDirectoryW's
    // result is not checked, so a folder left from an earlier run is simply reused.
    folder_ = std::u16string(reinterpret_cast<const char16_t*>(temp)) + u"orbuno-шар-test";
    CreateDirectoryW(reinterpret_cast<const wchar_t*>(folder_.c_str()), nullptr);
  }
  std::u16string Path(std::u16string_view name) const { return folder_ + u"\\" + std::u16string(name); }
  std::u16string folder_;
};

TEST_F(Win32Files, WidePathsReadWriteAndAppend) {
  const std::u16string path = Path(u"вопросы.log");
  WriteFileBytes(path, "one\r\n");
  EXPECT_TRUE(FileExists(path));
  // FileExists is false for a folder, even though the path exists.
  EXPECT_FALSE(FileExists(folder_));  // a folder is not a file
  {
    // The block ends the AppendFile's life before the file is read back.
    AppendFile file(path);
    file.Write("two\r\n");
    file.Flush();
    file.Close();
  }
  EXPECT_EQ(ReadFileBytes(path), "one\r\ntwo\r\n");
  // CreateEmptyFile truncates an existing file to zero bytes.
  CreateEmptyFile(path);
  EXPECT_EQ(ReadFileBytes(path), "");
}

TEST_F(Win32Files, FailuresNameThePathAndTheSystemReason) {
  const std::u16string missing = Path(u"нет.txt");
  DeleteFileW(reinterpret_cast<const wchar_t*>(missing.c_str()));
  // Three failing operations: reading a missing file, opening a missing file for append, and
  // writing into a missing folder.
  for (const auto& attempt : std::vector<std::function<void()>>{
           [&] { ReadFileBytes(missing); },
           [&] { AppendFile file(missing); },
           [&] { WriteFileBytes(Path(u"no-such-folder\\x.txt"), "x"); },
       }) {
    try {
      attempt();
      ADD_FAILURE() << "no IoError";
    } catch (const IoError& error) {
      const std::string text = error.what();
      // Each message must contain the path, looked for in the ANSI form of the folder.
      EXPECT_NE(text.find(ToAnsi(folder_)), std::string::npos) << text;
      EXPECT_NE(text.find("\": "), std::string::npos) << text;
      // If the quote sits at position p, size > p + 5 needs at least three reason characters after
      // the three-character separator.
      EXPECT_GT(text.size(), text.find("\": ") + 5) << "no reason: " << text;
    }
  }
}

TEST(Win32Module, FileNameDateAndTime) {
  // Module 0 is the running test executable; its last four characters are upper-cased so any case
  // of ".exe" passes.
  const std::u16string module = ModuleFileName(0);
  EXPECT_EQ(ToUpper(module.substr(module.size() - 4)), u".EXE");
  std::tm day{};
  // tm_year counts from 1900 and tm_mon from zero, so this is 24 December 2031, 17:05.
  day.tm_year = 2031 - 1900;
  day.tm_mon = 11;
  day.tm_mday = 24;
  day.tm_hour = 17;
  day.tm_min = 5;
  EXPECT_NE(FormatShortDate(day).find(u"24"), std::u16string::npos);
  // The long time form must write the minute 5 as "05".
  EXPECT_NE(FormatLongTime(day).find(u"05"), std::u16string::npos);
  // A tm_year of 120 is the year 2020.
  EXPECT_GE(LocalNow().tm_year, 120);
}

TEST(Win32Icons, LoadFailuresTellWhy) {
  EXPECT_THROW(LoadIconFromFile("Z:\\no\\such\\orbuno.ico"), IoError);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string notIcon = std::string(temp) + "not-an-icon.ico";
  // A plain text file with an .ico name, which must be refused as an invalid icon rather than with
  // a generic failure.
  WriteFileBytes(FromAnsi(notIcon), "plain text");
  try {
    LoadIconFromFile(notIcon);
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& error) {
    EXPECT_NE(std::string(error.what()).find("not a valid icon"), std::string::npos) << error.what();
  }
}

// --- windows ------------------------------------------------------------------

// A small question window: a memo, a default button, a check box.
struct QuestionWindow {
  // With returns not wanted, Enter in the memo goes to the default button; the handlers count into
  // the fields so the tests can see which user events fired.
  QuestionWindow() {
    memo.SetBounds({0, 0, 200, 60});
    memo.SetWantReturns(false);
    memo.onChange = [this] { ++changes; };
    button.SetBounds({8, 70, 108, 95});
    button.SetText(u"Ask");
    button.onClick = [this] { ++clicks; };
    check.SetBounds({120, 70, 200, 95});
  }
  // The form is declared first, so it is built before the controls that take it as parent and
  // destroyed after them, since members are destroyed in reverse order.
  Form form{"TOrbunoTestForm", BorderStyle::kSingle, 220, 100};
  Edit memo{&form, "meQuestion", true};
  Button button{&form, "btFireup", true};
  CheckBox check{&form, "cbLog"};
  int changes = 0;
  int clicks = 0;
};

TEST(Win32Windows, FormIsATopLevelWindowOfItsClassWithTheClientAreaAsBounds) {
  QuestionWindow window;
  window.form.SetText(u"Спроси");
  window.form.SetBounds({100, 120, 320, 220});
  window.form.Show();
  // The form's window is found by the class name given to the Form constructor.
  HWND form = FindWindowW(L"TOrbunoTestForm", nullptr);
  ASSERT_EQ(form, Window(window.form));
  EXPECT_EQ(WindowText(form), u"Спроси");
  EXPECT_TRUE(IsWindowVisible(form));
  RECT client;
  GetClientRect(form, &client);
  POINT origin{0, 0};
  ClientToScreen(form, &origin);
  // The client area's screen rectangle must equal the bounds set, so the bounds describe the
  // client area, not the outer frame.
  EXPECT_EQ(Rect({origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}),
            Rect({100, 120, 320, 220}));
  // BorderStyle::kSingle gives the window a caption.
  EXPECT_TRUE(GetWindowLongW(form, GWL_STYLE) & WS_CAPTION);

  // Elliptic mode sets a window region; GetWindowRgn returns ERROR when the window has none, so
  // turning it off must remove it.
  window.form.SetElliptic(true);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(GetWindowRgn(form, region), ERROR);
  window.form.SetElliptic(false);
  EXPECT_EQ(GetWindowRgn(form, region), ERROR);
  DeleteObject(region);
}

TEST(Win32Windows, ControlsAreFoundByTheirDesignNames) {
  QuestionWindow window;
  HWND form = Window(window.form);
  // Children are looked up by their design names; an unknown name gives null, and the form itself
  // has an empty name.
  EXPECT_EQ(win32::FindNamedControl(form, u"meQuestion"), Window(window.memo));
  EXPECT_EQ(win32::FindNamedControl(form, u"btFireup"), Window(window.button));
  EXPECT_EQ(win32::FindNamedControl(form, u"nothing"), nullptr);
  EXPECT_EQ(win32::ControlName(Window(window.check)), u"cbLog");
  EXPECT_EQ(win32::ControlName(form), u"");
}

// Changes made from code reach the real windows, yet changes stays 0: onChange fires only for
// edits the user makes.
TEST(Win32Windows, ModelChangesShowWithoutFiringUserEvents) {
  QuestionWindow window;
  window.memo.SetText(u"Будет ли дождь");
  window.check.SetChecked(true);
  window.button.SetEnabled(false);
  EXPECT_EQ(WindowText(Window(window.memo)), u"Будет ли дождь");
  EXPECT_EQ(SendMessageW(Window(window.check), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(Window(window.button)));
  EXPECT_EQ(window.changes, 0);
}

TEST(Win32Windows, UserActionsReachTheControls) {
  QuestionWindow window;
  // EM_REPLACESEL with TRUE stands in for typing; the window's text must reach memo.Text() and
  // fire onChange exactly once.
  SendMessageW(Window(window.memo), EM_REPLACESEL, TRUE, LPARAM(L"Typed?"));
  EXPECT_EQ(window.memo.Text(), u"Typed?");
  EXPECT_EQ(window.changes, 1);

  SendMessageW(Window(window.button), BM_CLICK, 0, 0);
  EXPECT_EQ(window.clicks, 1);

  // Each BM_CLICK toggles the check box, and Checked() must follow the window on both clicks.
  SendMessageW(Window(window.check), BM_CLICK, 0, 0);
  EXPECT_TRUE(window.check.Checked());
  EXPECT_EQ(SendMessageW(Window(window.check), BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(Window(window.check), BM_CLICK, 0, 0);
  EXPECT_FALSE(window.check.Checked());
  EXPECT_EQ(SendMessageW(Window(window.check), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// Key down, character and key up in the order a keyboard sends them; lParam carries repeat count 1
// and Enter's scan code 0x1C, and the key-up value adds the previous-state and transition bits.
void PressEnter(HWND control) {
  SendMessageW(control, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  SendMessageW(control, WM_CHAR, L'\r', 0x001C0001);
  SendMessageW(control, WM_KEYUP, VK_RETURN, 0xC01C0001);
}

// Without returns, Enter clicks the button and leaves the text alone; after SetWantReturns(true)
// with the caret at the end (3, 3), Enter adds CR LF and clicks nothing.
TEST(Win32Windows, EnterPressesTheDefaultButtonUnlessTheMemoWantsReturns) {
  QuestionWindow window;
  window.memo.SetText(u"Why");
  PressEnter(Window(window.memo));
  EXPECT_EQ(window.clicks, 1);
  EXPECT_EQ(window.memo.Text(), u"Why");

  window.memo.SetWantReturns(true);
  SendMessageW(Window(window.memo), EM_SETSEL, 3, 3);
  PressEnter(Window(window.memo));
  EXPECT_EQ(window.clicks, 1);
  EXPECT_EQ(window.memo.Text(), u"Why\r\n");
}

TEST(Win32Windows, ClosingHidesAndTheHotKeyArrives) {
  QuestionWindow window;
  int hotKey = 0;
  window.form.onHotKey = [&hotKey](int id) { hotKey = id; };
  window.form.Show();
  // WM_CLOSE only hides the form: the window still exists afterwards.
  SendMessageW(Window(window.form), WM_CLOSE, 0, 0);
  EXPECT_FALSE(window.form.Visible());
  EXPECT_TRUE(IsWindow(Window(window.form)));
  EXPECT_FALSE(IsWindowVisible(Window(window.form)));

  ASSERT_TRUE(RegisterHotKey(window.form.Handle(), 7, kModControl | kModWin, 'Q'));
  // While the form holds the combination, a second registration of it fails.
  EXPECT_FALSE(RegisterHotKey(0, 8, kModControl | kModWin, 'Q'));  // held by the form
  // WM_HOTKEY is posted directly and pumped, and must reach onHotKey with id 7; after
  // unregistering, the combination is free again.
  PostMessageW(Window(window.form), WM_HOTKEY, 7, MAKELPARAM(MOD_CONTROL | MOD_WIN, 'Q'));
  Pump();
  EXPECT_EQ(hotKey, 7);
  UnregisterHotKey(window.form.Handle(), 7);
  EXPECT_TRUE(RegisterHotKey(0, 8, kModControl | kModWin, 'Q'));
  UnregisterHotKey(0, 8);
}

TEST(Win32Windows, WindowsClassesAndNamesGoWithTheirControls) {
  HWND form;
  HWND memo;
  {
    auto window = std::make_unique<QuestionWindow>();
    form = Window(window->form);
    memo = Window(window->memo);
    {
      // A label destroyed inside its form's life has a real window while it lives.
      Label early{&window->form, "lbEarly"};
      EXPECT_TRUE(IsWindow(Window(early)));
    }
    // A control's design name is held as a global atom while the control exists; after everything
    // is gone, the atom must be removed.
    EXPECT_NE(GlobalFindAtomW(L"meQuestion"), 0);
    // The form goes first here: its controls' windows go with it.
    Form* first = new Form("TOrbunoOther", BorderStyle::kNone, 10, 10);
    Label* late = new Label(first, "lbLate");
    // Deleting the form before its label leaves the label's handle 0, and the label must still
    // delete without trouble afterwards.
    delete first;
    EXPECT_EQ(late->Handle(), 0u);
    delete late;
  }
  // Destroying the window object destroys its windows and unregisters its window class, together
  // with the backend's own class.
  EXPECT_FALSE(IsWindow(form));
  EXPECT_FALSE(IsWindow(memo));
  EXPECT_EQ(GlobalFindAtomW(L"meQuestion"), 0);
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), L"TOrbunoTestForm", &info));
  EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), L"OrbunoBackendWindow", &info));
}

// --- timers and tasks ------------------------------------------------------------

TEST(Win32Timers, TicksArriveUntilStopped) {
  Timer timer;
  int ticks = 0;
  timer.onTimer = [&] {
    // The timer turns itself off from inside its third tick.
    if (++ticks == 3) timer.SetEnabled(false);
  };
  timer.SetInterval(20);
  timer.SetEnabled(true);
  // RunMessageLoop returns true as soon as the predicate holds within the time limit; the 200 ms
  // loop sees no fourth tick and returns false at its timeout.
  EXPECT_TRUE(RunMessageLoop([&] { return ticks == 3; }, 5000));
  EXPECT_FALSE(RunMessageLoop([&] { return ticks > 3; }, 200));
}

TEST(Win32Timers, ALoopWithNothingToDoSleepsUntilItsTimeIsUp) {
  // It waits for messages between its looks at the predicate: a loop that
  // spun instead would look at it many thousands of times in 200 ms.
  int looks = 0;
  // Looks never go negative, so the predicate never holds and the loop runs its full 200 ms.
  EXPECT_FALSE(RunMessageLoop([&] { return ++looks < 0; }, 200));
  EXPECT_LT(looks, 100);
}

TEST(Win32Tasks, TasksFromOtherThreadsRunOnTheWindowThread) {
  const DWORD uiThread = GetCurrentThreadId();
  DWORD ranOn = 0;
  // The worker is joined before any loop runs, so the task waits queued until RunMessageLoop
  // delivers it on this thread.
  std::thread worker([&ranOn] { PostTask([&ranOn] { ranOn = GetCurrentThreadId(); }); });
  worker.join();
  EXPECT_TRUE(RunMessageLoop([&] { return ranOn != 0; }, 5000));
  EXPECT_EQ(ranOn, uiThread);
}

// Acts on the popup menu as the user would, once it is open: keys to its window.
std::thread MenuUser(std::vector<WPARAM> keys) {
  // Looks for the popup menu's window, class "#32768", every 25 ms for up to 200 tries (about 5
  // s), then posts the keys to it as key-downs.
  return std::thread([keys] {
    HWND menu = nullptr;
    for (int tries = 0; !menu && tries < 200; ++tries) {
      Sleep(25);
      menu = FindWindowW(L"#32768", nullptr);
    }
    for (WPARAM key : keys) PostMessageW(menu, WM_KEYDOWN, key, 0);
  });
}

TEST(Win32Menus, TheChosenItemRunsAfterTheMenuCloses) {
  std::vector<std::string> ran;
  auto menu = std::make_unique<PopupMenu>();
  menu->items = {{u"Ask", true, true, [&ran] { ran.push_back("ask"); }},
                 {u"-", true, false, nullptr},
                 {u"Options", false, false, [&ran] { ran.push_back("options"); }},
                 {u"About", true, false, [&ran, &menu] {
                    menu.reset();  // the owner may go: the shown copy stays
                    ran.push_back("about");
                  }}};
  std::thread user = MenuUser({VK_UP, VK_RETURN});  // from the top up to the last item
  menu->Popup({50, 50});
  user.join();
  // Only the chosen item's action runs, exactly once, even though it destroys the PopupMenu it
  // came from.
  EXPECT_EQ(ran, std::vector<std::string>{"about"});

  PopupMenu escaped;
  escaped.items = {{u"Ask", true, false, [&ran] { ran.push_back("ask"); }}};
  user = MenuUser({VK_ESCAPE});
  escaped.Popup({50, 50});
  user.join();
  // Escape closes the menu without choosing, so nothing is added.
  EXPECT_EQ(ran.size(), 1u);
}

TEST(Win32Menus, TheRichEditsRightClickPopsItsMenu) {
  Form form{"TRichEditMenuTest", BorderStyle::kSingle, 300, 150};
  RichEdit view{&form, "reView"};
  std::vector<std::string> ran;
  PopupMenu menu;
  menu.items = {{u"Copy", true, false, [&ran] { ran.push_back("copy"); }}};
  view.popupMenu = &menu;
  std::thread user = MenuUser({VK_DOWN, VK_RETURN});
  // WM_CONTEXTMENU at screen point 40, 40 must show the menu set in popupMenu; Down highlights its
  // first item and Enter runs it.
  SendMessageW(Window(view), WM_CONTEXTMENU, WPARAM(Window(view)), MAKELPARAM(40, 40));
  user.join();
  EXPECT_EQ(ran, std::vector<std::string>{"copy"});
}

TEST(Win32System, AtomsCursorAndWorkArea) {
  const std::uint16_t atom = AddAtom(u"OrbunoHotKey");
  EXPECT_NE(atom, 0);
  // Atom names ignore case, so the second AddAtom returns the same atom and adds a reference; both
  // references must be deleted before FindAtomW finds nothing.
  EXPECT_EQ(AddAtom(u"orbunohotkey"), atom);  // one atom per name, any case
  DeleteAtom(atom);
  DeleteAtom(atom);
  EXPECT_EQ(FindAtomW(L"OrbunoHotKey"), 0);
  const Rect area = ScreenWorkArea();
  EXPECT_GT(area.Width(), 0);
  EXPECT_GT(area.Height(), 0);
}

// A white 64 x 32 picture in memory to draw on.
class Surface {
 public:
  Surface() {
    BITMAPINFO info{};
    // A negative height makes the DIB top-down, so row y starts at pixels_[y * 64]; 32 bits a
    // pixel, uncompressed.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 64, -32, 1, 32, BI_RGB};
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels_), nullptr, 0);
    // The old object is kept so it can be selected back before the bitmap is deleted.
    old_ = SelectObject(dc_, bitmap_);
    // 64 * 32 pixels of 4 bytes each, all set to 0xFF: white.
    std::memset(pixels_, 0xFF, 64 * 32 * 4);
  }
  ~Surface() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  NativeHandle Handle() const { return reinterpret_cast<NativeHandle>(dc_); }
  std::uint32_t Pixel(int x, int y) const {
    // GdiFlush makes batched GDI drawing reach the pixels before they are read.
    GdiFlush();
    return pixels_[y * 64 + x] & 0xFFFFFF;  // 0x00RRGGBB
  }
  int NonWhite() const {
    GdiFlush();
    int count = 0;
    for (int i = 0; i < 64 * 32; ++i) count += (pixels_[i] & 0xFFFFFF) != 0xFFFFFF;
    return count;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  std::uint32_t* pixels_ = nullptr;
};

TEST(Win32Canvas, DrawsPicturesByTheirAlphaAndTextInTheRectangle) {
  Surface surface;
  Canvas canvas(surface.Handle());
  // Left half opaque red, right half fully transparent.
  Bitmap picture{2, 1, {255, 0, 0, 255, 0, 0, 255, 0}};
  // The 2 x 1 picture is stretched over 8 x 4: pixel (1, 1) falls in the opaque red half, and (6,
  // 1) in the transparent half stays white.
  canvas.DrawBitmap(picture, {0, 0, 8, 4});
  EXPECT_EQ(surface.Pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(surface.Pixel(6, 1), 0xFFFFFFu);

  canvas.SetTransparentBackground();
  canvas.DrawText(u"Orbuno", {10, 8, 64, 32}, {.name = u"Tahoma", .height = 14, .color = kBlue}, kTextSingleLine);
  // More than 36 pixels must have changed.
  EXPECT_GT(surface.NonWhite(), 16 + 20) << "the text left ink";
  // Point (5, 20) lies left of the text rectangle, which starts at x 10.
  EXPECT_EQ(surface.Pixel(5, 20), 0xFFFFFFu) << "nothing outside the rectangle";
}

}  // namespace
}  // namespace orbuno::platform
