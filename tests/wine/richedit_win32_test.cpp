// The rich-text view over the system's rich-edit control (run under Wine by
// win32-backend-test.sh): ranges coloured in the real control, positions that
// count CR LF as two, the control's own RTF through the HTML converter, the
// clipboard and files written aside.
#include <windows.h>
#undef AddAtom
#undef DrawText
#include <richedit.h>

#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/richedit.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/win32/win32.h"
#include "rtf2html/RtfToHtml.h"

namespace orbuno::platform {
namespace {

constexpr Color kAzure = 0x00FF7F00, kRedColor = 0x000000FF, kGreen = 0x00008000;

// The format of one character of the real control, at the control's position.
CharFormat ControlFormatAt(HWND window, LONG position) {
  CHARRANGE range{position, position + 1};
  SendMessageW(window, EM_EXSETSEL, 0, LPARAM(&range));
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  SendMessageW(window, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
  return {Color(format.crTextColor), (format.dwEffects & CFE_BOLD) != 0};
}

class Win32RichEdit : public testing::Test {
 protected:
  Win32RichEdit() {
    view.SetBounds({0, 0, 300, 150});
    view.SetColor(kBlack);
    view.SetFont({.name = u"Verdana", .size = 8, .color = kAzure});
  }
  HWND Window() const { return reinterpret_cast<HWND>(view.Handle()); }
  Form form{"TRichEditWin32Test", BorderStyle::kSingle, 300, 150};
  RichEdit view{&form, "reView"};
};

TEST_F(Win32RichEdit, RangesAreColouredInTheRealControlAcrossParagraphs) {
  wchar_t className[64];
  GetClassNameW(Window(), className, 64);
  EXPECT_TRUE(std::wstring(className).find(L"RICHEDIT") != std::wstring::npos ||
              std::wstring(className).find(L"RichEdit") != std::wstring::npos) << "a rich-edit control";

  view.SetLines({u"(1) Why? - yes", u"(22) no", u"(333) Again? - maybe"});
  // Third line: model start 14+2 + 7+2 = 25; the control counts one per paragraph end: 23.
  view.BeginUpdate();
  view.SetFormat(0, 3, {kRedColor, true});
  view.SetFormat(25, 5, {kRedColor, true});
  view.SetFormat(30, 7, {kGreen, false});
  view.EndUpdate();
  EXPECT_EQ(ControlFormatAt(Window(), 0), (CharFormat{kRedColor, true}));
  EXPECT_EQ(ControlFormatAt(Window(), 3), (CharFormat{kAzure, false}));
  EXPECT_EQ(ControlFormatAt(Window(), 23), (CharFormat{kRedColor, true}));
  EXPECT_EQ(ControlFormatAt(Window(), 27), (CharFormat{kRedColor, true}));
  EXPECT_EQ(ControlFormatAt(Window(), 28), (CharFormat{kGreen, false}));
  EXPECT_EQ(ControlFormatAt(Window(), 35), (CharFormat{kAzure, false}));

  // The user's selection comes back in the model's positions.
  CHARRANGE range{15, 22};  // "(22) no" in the control
  SendMessageW(Window(), EM_EXSETSEL, 0, LPARAM(&range));
  EXPECT_EQ(view.SelStart(), 16);
  EXPECT_EQ(view.SelText(), u"(22) no");
  view.Select(25, 5);
  SendMessageW(Window(), EM_EXGETSEL, 0, LPARAM(&range));
  EXPECT_EQ(range.cpMin, 23);
  EXPECT_EQ(range.cpMax, 28);
  view.CopyToClipboard();
  EXPECT_EQ(ClipboardText(), u"(333)");
}

TEST_F(Win32RichEdit, TheControlsOwnRtfConvertsWithColoursBoldAndText) {
  view.SetLines({u"(13.12.2026 10:00:00) Will it rain? - It is certain.", u"(x) Шар"});
  view.SetFormat(0, 21, {kRedColor, true});
  view.SetFormat(21, 14, {kGreen, false});
  const std::string rtf = view.SaveRtf();
  ASSERT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf;
  EXPECT_NE(rtf, WriteRichEditRtf(view)) << "the control's RTF, not the model's";
  const std::string html = rtf2html::ConvertRtfToHtml(rtf, "", "");
  EXPECT_NE(html.find("#FF0000"), std::string::npos) << html;
  EXPECT_NE(html.find("#008000"), std::string::npos) << html;
  EXPECT_NE(html.find("#007FFF"), std::string::npos) << html;
  EXPECT_NE(html.find("<b>(13.12.2026 10:00:00)</b>"), std::string::npos) << html;
  EXPECT_NE(html.find("Will it rain?"), std::string::npos) << html;
  EXPECT_NE(html.find("It is certain."), std::string::npos) << html;
}

TEST(Win32Clipboard, TextRoundTrip) {
  ASSERT_TRUE(SetClipboardText(u"Шар, 🔮"));
  EXPECT_EQ(ClipboardText(), u"Шар, 🔮");
}

TEST(Win32FileAside, ReplacesAndAFailureLeavesNothing) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::u16string path = FromUtf8(ToUtf8(reinterpret_cast<const char16_t*>(folder))) + u"orbuno-aside.html";
  WriteFileAside(path, "old");
  WriteFileAside(path, "new");
  EXPECT_EQ(ReadFileBytes(path), "new");
  // Before any work: a folder that is not there takes no new file, and
  // trying one that does leaves nothing.
  const std::u16string base = FromUtf8(ToUtf8(reinterpret_cast<const char16_t*>(folder)));
  try {
    CheckTarget(base + u"orbuno-no-such-folder\\x.html");
    ADD_FAILURE() << "a missing folder was taken";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("Cannot create file \"", 0), 0u) << error.what();
  }
  CheckTarget(base + u"orbuno-fresh.html");
  EXPECT_EQ(GetFileAttributesW(reinterpret_cast<const wchar_t*>((base + u"orbuno-fresh.html").c_str())),
            INVALID_FILE_ATTRIBUTES);
  WIN32_FIND_DATAW found;
  const std::wstring asides = std::wstring(folder) + L"~orbuno-*.tmp";
  HANDLE search = FindFirstFileW(asides.c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "nothing is left beside it";
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  EXPECT_THROW(WriteFileAside(path + u"\\missing\\x.html", "x"), IoError);
  // A file marked read-only is refused and kept, as a save dialog would.
  SetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str()), FILE_ATTRIBUTE_READONLY);
  try {
    WriteFileAside(path, "replaced");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const IoError& error) {
    EXPECT_NE(std::string(error.what()).find(win32::SystemErrorText(ERROR_ACCESS_DENIED)), std::string::npos) << error.what();
  }
  EXPECT_EQ(ReadFileBytes(path), "new");
  SetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str()), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(reinterpret_cast<const wchar_t*>(path.c_str()));
}

}  // namespace
}  // namespace orbuno::platform
