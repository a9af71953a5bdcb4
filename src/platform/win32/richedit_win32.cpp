// The rich-text view on Windows: the system's rich-edit control. Formats are
// set per character range (EM_SETCHARFORMAT on a selection) and the RTF comes
// from the control itself (EM_STREAMOUT).
//
// The control ends a paragraph in one character (CR) where the model counts
// two (CR LF), so positions are mapped through the model's paragraph ends.
#include "platform/win32/win32.h"
#include "platform/win32/objects_win32.h"
#include "platform/win32/subclass_win32.h"

#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/richedit.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/win32/control_names.h"

namespace orbuno::platform {

namespace win32 {

namespace {

// The newest rich-edit library the system has, loaded once for the process.
const wchar_t* RichEditClass() {
  // The lambda runs once. If it throws, the static stays unset and the next call tries again. The
  // loaded library is never freed.
  static const wchar_t* const name = [] {
    if (LoadLibraryW(L"msftedit.dll")) return L"RICHEDIT50W";
    if (LoadLibraryW(L"riched20.dll")) return L"RichEdit20W";
    throw std::runtime_error("Cannot load the rich-edit control: " + SystemErrorText(GetLastError()));
  }();
  return name;
}

class RichEditWin32 final : public RichEditPeer {
 public:
  explicit RichEditWin32(RichEdit& edit) : edit_(edit) {
    const Control* parent = edit.Parent();
    HWND parentWindow = parent ? reinterpret_cast<HWND>(parent->Handle()) : nullptr;
    // The control is a child window, so its parent's window must already exist.
    if (!parentWindow) throw std::logic_error("The control " + edit.Name() + " has no window to sit on");
    DWORD style = WS_CHILD | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                  ES_AUTOHSCROLL | ES_NOHIDESEL | ES_SAVESEL;
    if (edit.ReadOnly()) style |= ES_READONLY;
    window_ = NewWindow(WS_EX_CLIENTEDGE, RichEditClass(), L"", style, 0, 0, 0, 0, parentWindow);
    if (!window_)
      throw std::runtime_error("Cannot create the window " + edit.Name() + ": " + SystemErrorText(GetLastError()));
    SetWindowSubclassProc();
    SetControlName(window_, edit.Name());
    // Raises the text limit from the control's small default to nearly the largest count it
    // accepts.
    SendMessageW(window_, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    // A target line width of 1 turns word wrapping off.
    if (!edit.WordWrap()) SendMessageW(window_, EM_SETTARGETDEVICE, 0, 1);
    // Each property is pushed once so the new window matches the model; focus is not among them.
    for (Property what : {Property::kFont, Property::kColor, Property::kText, Property::kEnabled,
                          Property::kBounds, Property::kVisible})
      Reflect(what);
  }

  ~RichEditWin32() override {
    if (!window_) return;
    HWND window = window_;
    // Detach removes the subclass first, so no message sent while the window is destroyed reaches
    // this object. If the window already went with its parent, WM_NCDESTROY has detached it and
    // window_ is null.
    Detach();
    DestroyCountedWindow(window);
  }

  NativeHandle Handle() const override { return reinterpret_cast<NativeHandle>(window_); }

  void Reflect(Property what) override {
    if (!window_) return;
    switch (what) {
      case Property::kText:
        ReflectText();
        break;
      case Property::kVisible:
        ShowWindow(window_, edit_.Visible() ? SW_SHOWNA : SW_HIDE);
        break;
      case Property::kEnabled:
        EnableWindow(window_, edit_.Enabled());
        break;
      case Property::kBounds: {
        const Rect& bounds = edit_.Bounds();
        MoveWindow(window_, bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
        break;
      }
      case Property::kFont: {
        CHARFORMAT2W format = FontFormat();
        SendMessageW(window_, EM_SETCHARFORMAT, SCF_DEFAULT, LPARAM(&format));
        // SCF_DEFAULT covers text typed later, and SCF_ALL covers the text already there.
        SendMessageW(window_, EM_SETCHARFORMAT, SCF_ALL, LPARAM(&format));
        break;
      }
      case Property::kColor:
        // Only the low 24 bits are passed, so the model colour's top byte is dropped.
        SendMessageW(window_, EM_SETBKGNDCOLOR, 0, LPARAM(COLORREF(edit_.GetColor() & 0x00FFFFFF)));
        break;
      case Property::kFocus:
        ::SetFocus(window_);
        break;
      default:
        break;
    }
  }

  void ReflectFormat(int start, int length, const CharFormat& format) override {
    CHARRANGE saved{};
    // The format is applied through a temporary selection, and the user's selection is restored
    // afterwards; only colour and bold are changed.
    SendMessageW(window_, EM_EXGETSEL, 0, LPARAM(&saved));
    CHARRANGE range{ToControl(start), ToControl(start + length)};
    SendMessageW(window_, EM_EXSETSEL, 0, LPARAM(&range));
    CHARFORMAT2W change{};
    change.cbSize = sizeof change;
    change.dwMask = CFM_COLOR | CFM_BOLD;
    change.dwEffects = format.bold ? CFE_BOLD : 0;
    change.crTextColor = COLORREF(format.color);
    SendMessageW(window_, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&change));
    SendMessageW(window_, EM_EXSETSEL, 0, LPARAM(&saved));
  }

  void ReflectSelection(int start, int length) override {
    CHARRANGE range{ToControl(start), ToControl(start + length)};
    SendMessageW(window_, EM_EXSETSEL, 0, LPARAM(&range));
    SendMessageW(window_, EM_SCROLLCARET, 0, 0);
  }

  void ReflectUpdating(bool updating) override {
    // WM_SETREDRAW FALSE stops painting during a batch of changes. Turning it back on invalidates
    // the whole control, so all the changes appear at once.
    SendMessageW(window_, WM_SETREDRAW, updating ? FALSE : TRUE, 0);
    if (!updating) InvalidateRect(window_, nullptr, TRUE);
  }

  bool ReadSelection(int& start, int& length) override {
    CHARRANGE range{};
    SendMessageW(window_, EM_EXGETSEL, 0, LPARAM(&range));
    start = ToModel(range.cpMin);
    // Both ends are mapped, so a selection over a paragraph end grows by one in the model.
    // Example: control range 0..2 over "a\r\nb" gives model start 0 and length 3.
    length = ToModel(range.cpMax) - start;
    return true;
  }

  std::string StreamOutRtf() override {
    std::string rtf;
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&rtf);
    // Collect appends each chunk of RTF to the string whose address travels as the cookie.
    stream.pfnCallback = &RichEditWin32::Collect;
    SendMessageW(window_, EM_STREAMOUT, SF_RTF, LPARAM(&stream));
    if (stream.dwError != 0)
      throw std::runtime_error("The rich-text control could not write its content (error " +
                               std::to_string(stream.dwError) + ")");
    // The control ends its text with a zero: no part of the RTF.
    while (!rtf.empty() && rtf.back() == '\0') rtf.pop_back();
    return rtf;
  }

 private:
  CHARFORMAT2W FontFormat() const {
    const Font& font = edit_.GetFont();
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_CHARSET;
    // Example: a 10-point font gives yHeight 200.
    format.yHeight = LONG(font.size) * 20;  // twips
    format.crTextColor = COLORREF(font.color);
    format.bCharSet = DEFAULT_CHARSET;
    format.dwEffects = ((font.style & kFontBold) ? CFE_BOLD : 0) | ((font.style & kFontItalic) ? CFE_ITALIC : 0) |
                       ((font.style & kFontUnderline) ? CFE_UNDERLINE : 0);
    // At most LF_FACESIZE - 1 characters are copied, so the zeroed buffer keeps a terminating
    // zero.
    const std::u16string face = font.name.substr(0, LF_FACESIZE - 1);
    std::copy(face.begin(), face.end(), reinterpret_cast<char16_t*>(format.szFaceName));
    return format;
  }

  void ReflectText() {
    const std::u16string& text = edit_.Text();
    // Where the model's paragraph ends are; the control keeps one character of each.
    breaks_.clear();
    for (size_t i = 0; i + 1 < text.size(); ++i)
      if (text[i] == u'\r' && text[i + 1] == u'\n') breaks_.push_back(int(i));
    SETTEXTEX set{ST_DEFAULT, 1200};  // UTF-16
    SendMessageW(window_, EM_SETTEXTEX, WPARAM(&set), LPARAM(Wide(text)));
    CHARFORMAT2W format = FontFormat();
    // The font is applied again to the whole text after the text is replaced.
    SendMessageW(window_, EM_SETCHARFORMAT, SCF_ALL, LPARAM(&format));
  }

  // A model position to the control's: one less for every CR LF before it
  // (a position between CR and LF is the paragraph's end).
  LONG ToControl(int position) const {
    // lower_bound counts the breaks strictly before position. With breaks_ {1}, model 1 (the CR)
    // gives 1, model 2 (between CR and LF) gives 1, and model 3 gives 2.
    const auto before = std::lower_bound(breaks_.begin(), breaks_.end(), position) - breaks_.begin();
    return LONG(position - before);
  }

  // A control position to the model's: each paragraph end before it counts twice.
  int ToModel(LONG position) const {
    // The k-th break sits at breaks_[k] - k in the control.
    int low = 0, high = int(breaks_.size());
    while (low < high) {
      const int middle = (low + high) / 2;
      // Counts the breaks that lie before the control position. With breaks_ {1}, control 1 (the
      // CR) maps to 1 and control 2 maps to 3.
      if (breaks_[middle] - middle < position)
        low = middle + 1;
      else
        high = middle;
    }
    return int(position) + low;
  }

  static DWORD CALLBACK Collect(DWORD_PTR cookie, LPBYTE bytes, LONG count, LONG* written) {
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(bytes), size_t(count));
    *written = count;
    return 0;
  }

  void SetWindowSubclassProc() {
    // The peer's address is passed as subclass data, and Procedure reads it back.
    SetSubclass(window_, &RichEditWin32::Procedure, 0, reinterpret_cast<DWORD_PTR>(this));
  }

  void Detach() {
    RemoveSubclass(window_, &RichEditWin32::Procedure, 0);
    ClearControlName(window_);
    window_ = nullptr;
  }

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR data) {
    auto* peer = reinterpret_cast<RichEditWin32*>(data);
    switch (message) {
      // The menu request goes to the model, and 0 is returned without calling DefSubclass, so the
      // control shows no menu of its own.
      case WM_CONTEXTMENU: {
        Point point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (lParam == -1) point = CursorPos();  // from the keyboard
        peer->edit_.UserContextMenu(point);
        return 0;
      }
      case WM_NCDESTROY:
        // When the window dies with its parent, detaching here nulls window_, so the destructor
        // later skips destroying it.
        peer->Detach();
        break;
      default:
        break;
    }
    return DefSubclass(window, message, wParam, lParam);
  }

  // Declared first, so it is built before the window is created and outlives the other members. It
  // keeps the backend's hidden window and window classes alive while the peer exists.
  const BackendUse use_;
  RichEdit& edit_;
  HWND window_ = nullptr;
  std::vector<int> breaks_;  // model positions of the CRs of CR LF
};

}  // namespace

std::unique_ptr<ControlPeer> MakeRichEditPeer(RichEdit& edit) { return std::make_unique<RichEditWin32>(edit); }

}  // namespace win32

}  // namespace orbuno::platform
