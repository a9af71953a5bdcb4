// Control peers: real windows made from the controls' descriptions. A form is
// a top-level window of a class named after it; its controls are child windows
// of the system's classes, subclassed to report the user's actions back to the
// control and named as control_names.h tells.
#include "platform/win32/win32.h"

#include <commctrl.h>

#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "platform/backend.h"
#include "platform/custom_control.h"
#include "platform/richedit.h"
#include "platform/text.h"
#include "platform/win32/control_kinds.h"
#include "platform/win32/control_names.h"
#include "platform/win32/objects_win32.h"
#include "platform/win32/subclass_win32.h"

namespace orbuno::platform {

namespace win32 {

namespace {

// System colours (kButtonFace) carry the top bit and the system's COLOR_ index.
bool IsSystemColor(Color color) { return color & 0x80000000u; }
int SystemColorIndex(Color color) { return int(color & 0xFF); }

// Turns a control colour into a COLORREF for GDI, looking system colours up.
COLORREF Resolve(Color color) {
  return IsSystemColor(color) ? GetSysColor(SystemColorIndex(color)) : COLORREF(color);
}

// Throws with the window's name and the system's text for the last error.
[[noreturn]] void FailWindow(const std::string& name) {
  throw std::runtime_error("Cannot create the window " + name + ": " + SystemErrorText(GetLastError()));
}

// A solid brush of a control's colour; system colours use the system's brush.
class Brush {
 public:
  ~Brush() { Release(); }
  // Releases any owned brush before taking the new one. System brushes are shared, so owned_ stays
  // false for them and they are never deleted.
  void Set(Color color) {
    Release();
    owned_ = !IsSystemColor(color);
    brush_ = owned_ ? NewGdi(CreateSolidBrush(COLORREF(color))) : GetSysColorBrush(SystemColorIndex(color));
  }
  HBRUSH Handle() const { return brush_; }

 private:
  // Leaves the fields as they are; its callers either overwrite them at once or end the object.
  void Release() {
    if (owned_) DeleteGdi(brush_);
  }
  HBRUSH brush_ = nullptr;
  bool owned_ = false;
};

// What every peer does with its window.
class WindowPeer : public ControlPeer {
 public:
  // The font is the one the last kFont created.
  ~WindowPeer() override {
    if (font_) DeleteGdi(font_);
  }
  NativeHandle Handle() const override { return reinterpret_cast<NativeHandle>(window_); }

  // Does nothing before the window exists or after Detach has cleared it. reflecting_ is saved and
  // restored rather than cleared, so a Reflect made during another keeps it set until the outer
  // one returns. Command and Notify drop the window's notices while it is set.
  void Reflect(Property what) override {
    if (!window_) return;
    // The system reports its own changes as the user's: not while we make them.
    const bool outer = std::exchange(reflecting_, true);
    ReflectNow(what);
    reflecting_ = outer;
  }

  // The colours of a child's WM_CTLCOLOR* message.
  LRESULT Colors(HDC dc) const {
    SetTextColor(dc, Resolve(control_.GetFont().color));
    SetBkColor(dc, Resolve(control_.GetColor()));
    return reinterpret_cast<LRESULT>(brush_.Handle());
  }

 protected:
  explicit WindowPeer(Control& control) : control_(control) {}

  // Shows the whole state of a new window.
  void ReflectAll() {
    for (Property what : {Property::kText, Property::kFont, Property::kColor, Property::kEnabled,
                          Property::kChecked, Property::kIcon, Property::kBounds, Property::kVisible})
      Reflect(what);
  }

  virtual void Place() = 0;
  virtual int ShowCommand() const = 0;
  virtual void ReflectOwn(Property what) = 0;

  const BackendUse use_;  // first in, last out: the window classes outlive the window
  Control& control_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  Brush brush_;
  // Set while the peer itself changes the window.
  bool reflecting_ = false;

 private:
  // Common properties are applied here and then passed to ReflectOwn for the kind's own work.
  // kBounds goes only to Place, kColor and kFocus stay here, and any other property goes straight
  // to ReflectOwn.
  void ReflectNow(Property what) {
    switch (what) {
      case Property::kText:
        SetWindowTextW(window_, Wide(control_.Text()));
        ReflectOwn(what);
        break;
      case Property::kVisible:
        ShowWindow(window_, control_.Visible() ? ShowCommand() : SW_HIDE);
        ReflectOwn(what);
        break;
      case Property::kEnabled:
        EnableWindow(window_, control_.Enabled());
        ReflectOwn(what);
        break;
      case Property::kBounds:
        Place();
        break;
      case Property::kFont: {
        // The new font is set before the old one is deleted, so the window never holds a deleted
        // font.
        HFONT font = CreateFontFor(control_.GetFont());
        SendMessageW(window_, WM_SETFONT, WPARAM(font), TRUE);
        if (font_) DeleteGdi(font_);
        font_ = font;
        ReflectOwn(what);
        break;
      }
      case Property::kColor:
        brush_.Set(control_.GetColor());
        // Repaints so WM_ERASEBKGND and the WM_CTLCOLOR* answers use the new brush.
        InvalidateRect(window_, nullptr, TRUE);
        break;
      case Property::kFocus:
        ::SetFocus(window_);
        break;
      default:
        ReflectOwn(what);
        break;
    }
  }
};

class FormPeer final : public WindowPeer {
 public:
  // Registers a window class named after the form and creates the top-level window with this peer
  // as its creation parameter, which Procedure stores at WM_NCCREATE. It then shows the whole
  // state.
  explicit FormPeer(Form& form) : WindowPeer(form) {
    const std::u16string className = FromUtf8(form.Name());
    RegisterWindowClass(className, &FormPeer::Procedure);
    // Zero size at first; kBounds in ReflectAll places it.
    window_ = NewWindow(0, Wide(className), L"", Style(), 0, 0, 0, 0, nullptr, this);
    if (!window_) FailWindow(form.Name());
    ReflectAll();
  }

  ~FormPeer() override {
    // Messages sent while the window is being destroyed then fall to DefWindowProcW in Procedure.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);  // no more messages to this peer
    DestroyCountedWindow(window_);
  }

 private:
  Form& form() const { return static_cast<Form&>(control_); }

  // A single border gives a captioned window with a system menu and minimize box; any other border
  // gives a bare popup. Place passes the same style to AdjustWindowRectEx.
  DWORD Style() const {
    constexpr DWORD kClip = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    return form().Border() == BorderStyle::kSingle ? WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | kClip
                                                   : WS_POPUP | kClip;
  }

  int ShowCommand() const override { return SW_SHOW; }

  // Bounds are the client area on the screen; the frame goes around it.
  void Place() override {
    const Rect& bounds = control_.Bounds();
    RECT frame{bounds.left, bounds.top, bounds.right, bounds.bottom};
    AdjustWindowRectEx(&frame, Style(), FALSE, 0);
    SetWindowPos(window_, nullptr, frame.left, frame.top, frame.right - frame.left,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // A window region is in window coordinates; the system owns it once set.
    const int x = bounds.left - frame.left;
    const int y = bounds.top - frame.top;
    HRGN region = form().Elliptic() ? NewGdi(CreateEllipticRgn(x, y, x + bounds.Width(), y + bounds.Height())) : nullptr;
    SetWindowRegion(window_, region);
  }

  void ReflectOwn(Property what) override {
    switch (what) {
      case Property::kIcon:
        SendMessageW(window_, WM_SETICON, ICON_BIG, LPARAM(form().Icon()));
        SendMessageW(window_, WM_SETICON, ICON_SMALL, LPARAM(form().Icon()));
        break;
      case Property::kActive:
        SetForegroundWindow(window_);
        SetActiveWindow(window_);
        break;
      case Property::kZOrder:
        BringWindowToTop(window_);
        break;
      default:
        break;
    }
  }

  LRESULT Receive(UINT message, WPARAM wParam, LPARAM lParam);

  // The peer pointer arrives at WM_NCCREATE through lpCreateParams and is kept in GWLP_USERDATA.
  // window_ is assigned only after NewWindow returns, so the window_ check sends every message
  // that comes during creation, and any after the destructor clears the pointer, to
  // DefWindowProcW.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* peer = reinterpret_cast<FormPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return peer && peer->window_ == window ? peer->Receive(message, wParam, lParam)
                                           : DefWindowProcW(window, message, wParam, lParam);
  }

  HWND focus_ = nullptr;  // the control that had the focus when the form lost it
};

class ChildPeer final : public WindowPeer {
 public:
  // The parent must already have its window, so peers are made parent first. The window is
  // created, given its extras, subclassed, entered in Peers and named. Only after all of that does
  // ReflectAll show its state.
  explicit ChildPeer(Control& control) : WindowPeer(control) {
    const Control* parent = control.Parent();
    HWND parentWindow = parent ? reinterpret_cast<HWND>(parent->Handle()) : nullptr;
    if (!parentWindow) throw std::logic_error("The control " + control.Name() + " has no window to sit on");
    const Kind kind = KindOf(control);
    if (IsPanel(control.Kind())) RegisterWindowClass(kPanelClass, DefWindowProcW);
    if (control.Kind() == ControlKind::kCustom) RegisterWindowClass(kCustomControlClass, DefWindowProcW);
    window_ = NewWindow(kind.exStyle, kind.className, L"", WS_CHILD | kind.style, 0, 0, 0, 0, parentWindow);
    if (!window_) FailWindow(control.Name());
    CreateKindExtras(control, window_, extras_);
    SetSubclass(window_, &ChildPeer::Procedure, 0, reinterpret_cast<DWORD_PTR>(this));
    Peers()[window_] = this;
    SetControlName(window_, control.Name());
    ReflectAll();
  }

  // window_ is already null when WM_NCDESTROY ran Detach because an ancestor window was destroyed
  // first. Otherwise the handle is kept, because Detach clears window_.
  ~ChildPeer() override {
    if (!window_) return;  // went with its form
    HWND window = window_;
    Detach();
    DestroyKindExtras(extras_);
    DestroyCountedWindow(window);
  }

  // The peer of one of this module's control windows; null for other windows.
  static ChildPeer* Of(HWND window) {
    const auto found = Peers().find(window);
    return found == Peers().end() ? nullptr : found->second;
  }

  // A notice from the control's window, through its parent.
  void Command(WORD code) {
    // Drops notices caused by the peer's own Reflect.
    if (reflecting_) return;
    Control& control = control_;
    // Richer kinds go to KindCommand with the window itself as the sender.
    if (!IsBasic(control.Kind())) {
      KindCommand(control, window_, extras_, window_, code);
      return;
    }
    const bool clicked = code == BN_CLICKED &&
                         (control.Kind() == ControlKind::kButton || control.Kind() == ControlKind::kCheckBox);
    const bool edited = code == EN_CHANGE &&
                        (control.Kind() == ControlKind::kEdit || control.Kind() == ControlKind::kMemo);
    // The control's events may destroy this peer: nothing of it is used after them.
    if (clicked) control.UserClick();
    // The text is read from the window, because the user's edit is not yet in the control.
    if (edited) control.UserSetText(WindowText(window_));
  }

  void Notify(const NMHDR& notice) {
    if (!reflecting_) KindNotify(control_, window_, notice);
  }

  void DrawButton(const DRAWITEMSTRUCT& item) const;

  // Notices of the windows on a container (a page, a group) reach it, not the form.
  static bool RouteFromChild(HWND self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  // Creation parameters for the control's window.
  struct Kind {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
  };

  static bool IsPanel(ControlKind kind) {
    return kind == ControlKind::kTabSheet || kind == ControlKind::kGroupBox || kind == ControlKind::kRadioGroup;
  }

  static bool IsBasic(ControlKind kind) {
    return kind == ControlKind::kButton || kind == ControlKind::kCheckBox || kind == ControlKind::kEdit ||
           kind == ControlKind::kMemo;
  }

  // Window class and styles for each kind. The label's alignment choice must match LabelStyle,
  // which applies it again on kLayout.
  static Kind KindOf(const Control& control) {
    const wchar_t* panel = reinterpret_cast<const wchar_t*>(kPanelClass);
    switch (control.Kind()) {
      case ControlKind::kPageControl:
        return {WC_TABCONTROLW, WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0};
      case ControlKind::kTabSheet:
        return {panel, WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
      case ControlKind::kGroupBox:
      case ControlKind::kRadioGroup:
        return {panel, WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT};
      case ControlKind::kComboBox:
        return {WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
      case ControlKind::kSpinEdit:
        return {L"EDIT", WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
      case ControlKind::kListView:
        return {WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_NOSORTHEADER,
                WS_EX_CLIENTEDGE};
      case ControlKind::kPictureButton:
        return {L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, 0};
      case ControlKind::kLabel: {
        const auto& label = static_cast<const Label&>(control);
        DWORD align = label.GetAlignment() == Alignment::kRight    ? SS_RIGHT
                      : label.GetAlignment() == Alignment::kCenter ? SS_CENTER
                      : label.WordWrap()                           ? SS_LEFT
                                                                   : SS_LEFTNOWORDWRAP;
        return {L"STATIC", align | SS_NOTIFY, 0};
      }
      default:
        // Kinds whose styles need no control state fall to the kind-only overload.
        return KindOf(control.Kind());
    }
  }

  static Kind KindOf(ControlKind kind) {
    switch (kind) {
      case ControlKind::kButton:
        // Drawn by us, so that the caption takes the font's colour.
        return {L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, 0};
      case ControlKind::kCheckBox:
        return {L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0};
      case ControlKind::kEdit:
        return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
      case ControlKind::kMemo:
        return {L"EDIT", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                WS_EX_CLIENTEDGE};
      case ControlKind::kCustom:
        return {reinterpret_cast<const wchar_t*>(kCustomControlClass), WS_CLIPSIBLINGS, 0};
      case ControlKind::kForm:
      case ControlKind::kRichEdit:  // richedit_win32.cpp
        break;
      default:
        break;
    }
    // Forms and rich edits get their own peers in MakeControlPeer, so reaching here, or having any
    // other kind, throws.
    throw std::logic_error("A form is not a child control");
  }

  // SW_SHOWNA, so showing a control does not activate the form.
  int ShowCommand() const override { return SW_SHOWNA; }

  void Place() override {
    const Rect& bounds = control_.Bounds();
    MoveWindow(window_, bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
    // The kind's extras follow the move.
    PlaceKind(control_, window_, extras_);
  }

  // For edits and memos, kLayout sets read-only and the client edge, and a memo shows its vertical
  // scroll bar only with a border. SWP_FRAMECHANGED makes the system recompute the frame after the
  // extended style changes.
  void ReflectOwn(Property what) override {
    if (ReflectKind(control_, window_, extras_, what)) return;
    if (what == Property::kLayout && (control_.Kind() == ControlKind::kEdit || control_.Kind() == ControlKind::kMemo)) {
      const auto& edit = static_cast<const Edit&>(control_);
      SendMessageW(window_, EM_SETREADONLY, edit.ReadOnly(), 0);
      const LONG_PTR exStyle = GetWindowLongPtrW(window_, GWL_EXSTYLE);
      SetWindowLongPtrW(window_, GWL_EXSTYLE,
                        edit.HasBorder() ? exStyle | WS_EX_CLIENTEDGE : exStyle & ~LONG_PTR(WS_EX_CLIENTEDGE));
      if (control_.Kind() == ControlKind::kMemo) ShowScrollBar(window_, SB_VERT, edit.HasBorder());
      SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      return;
    }
    if (what == Property::kChecked && control_.Kind() == ControlKind::kCheckBox)
      SendMessageW(window_, BM_SETCHECK, static_cast<CheckBox&>(control_).Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
  }

  // Enter in a one-line edit, or in a memo that does not want line breaks,
  // presses the form's default button.
  bool EnterPressesDefault() const {
    return control_.Kind() == ControlKind::kEdit ||
           (control_.Kind() == ControlKind::kMemo && !static_cast<Edit&>(control_).WantReturns());
  }

  // Walks up to the top control; only a form takes the press, so a control with no form above it
  // ignores Enter.
  void PressEnter() const {
    Control* top = &control_;
    while (top->Parent()) top = top->Parent();
    if (top->Kind() == ControlKind::kForm) static_cast<Form*>(top)->UserPressEnter();
  }

  // Maps each subclassed child window to its peer, which lets RouteFromChild tell this module's
  // windows from others such as radio buttons and up-downs.
  static std::unordered_map<HWND, ChildPeer*>& Peers() {
    static std::unordered_map<HWND, ChildPeer*> peers;
    return peers;
  }

  // Runs while the window still exists. It removes the window from Peers, unhooks the subclass and
  // frees the name's atom, then clears window_ so Reflect and the destructor skip it.
  void Detach() {
    Peers().erase(window_);
    RemoveSubclass(window_, &ChildPeer::Procedure, 0);
    ClearControlName(window_);
    window_ = nullptr;
  }

  // A custom control gets the message first. Enter and Escape then become the form's default and
  // cancel actions, and WM_NCDESTROY detaches. Panels handle their radio buttons' commands and
  // route their children's notices as a form does. Kind messages come next, and all else goes to
  // the previous procedure.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR data) {
    auto* peer = reinterpret_cast<ChildPeer*>(data);
    LRESULT custom = 0;
    if (peer->control_.Kind() == ControlKind::kCustom &&
        CustomControlMessage(static_cast<CustomControl&>(peer->control_), window, message, wParam, lParam, custom))
      return custom;
    const bool enter = (message == WM_KEYDOWN && wParam == VK_RETURN) ||
                       (message == WM_CHAR && (wParam == L'\r' || wParam == L'\n'));
    // Both WM_KEYDOWN and WM_CHAR are swallowed, but only the key-down presses, so one Enter gives
    // one press.
    if (enter && peer->EnterPressesDefault()) {
      if (message == WM_KEYDOWN) peer->PressEnter();
      return 0;  // no line break, no beep
    }
    // Escape is swallowed for every kind, even when no form is above.
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
      Control* top = &peer->control_;
      while (top->Parent()) top = top->Parent();
      if (top->Kind() == ControlKind::kForm) static_cast<Form*>(top)->UserPressEscape();
      return 0;
    }
    if (message == WM_NCDESTROY) {
      peer->Detach();
      return DefSubclass(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (IsPanel(peer->control_.Kind())) {
      // A WM_COMMAND on a panel from a window with no peer is taken as one of its radio buttons.
      if (message == WM_COMMAND && !ChildPeer::Of(reinterpret_cast<HWND>(lParam))) {
        // One of the group's own radio buttons.
        if (!peer->reflecting_)
          KindCommand(peer->control_, window, peer->extras_, reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
      }
      if (RouteFromChild(window, message, wParam, lParam, result)) return result;
    }
    if (KindMessage(peer->control_, window, peer->extras_, message, wParam, lParam, result)) return result;
    return DefSubclass(window, message, wParam, lParam);
  }

  KindExtras extras_;
};

// Owner-draws a push button. The default or focused button gets an outline. The caption uses the
// control's font and font colour, grey when disabled, and moves 1 pixel when pushed. A focus
// rectangle is drawn 3 pixels inside the frame.
void ChildPeer::DrawButton(const DRAWITEMSTRUCT& item) const {
  HDC dc = item.hDC;
  RECT rect = item.rcItem;
  const bool pushed = item.itemState & ODS_SELECTED;
  const bool focused = item.itemState & ODS_FOCUS;
  if (static_cast<const Button&>(control_).IsDefault() || focused) {
    FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&rect, -1, -1);
  }
  DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  if (pushed) OffsetRect(&rect, 1, 1);
  const HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, (item.itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : Resolve(control_.GetFont().color));
  const std::u16string& caption = control_.Text();
  DrawTextW(dc, Wide(caption), int(caption.size()), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
  if (focused) {
    InflateRect(&rect, -3, -3);
    DrawFocusRect(dc, &rect);
  }
}

// The form and every panel call this, so a child's notices reach the child's peer whatever its
// parent is. WM_COMMAND is always consumed, even from windows without a peer. WM_NOTIFY,
// WM_DRAWITEM and the colour messages go on to default handling when the sender has no peer.
bool ChildPeer::RouteFromChild(HWND self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND:
      // The high word of wParam is the notification code; lParam is the sender.
      if (ChildPeer* child = ChildPeer::Of(reinterpret_cast<HWND>(lParam))) child->Command(HIWORD(wParam));
      result = 0;
      return true;
    case WM_NOTIFY: {
      const auto& notice = *reinterpret_cast<const NMHDR*>(lParam);
      if (ChildPeer* child = ChildPeer::Of(notice.hwndFrom)) {
        child->Notify(notice);
        result = 0;
        return true;
      }
      return false;
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Only owner-drawn buttons with a peer are drawn here: picture buttons by DrawPictureButton,
      // plain buttons by DrawButton.
      const ChildPeer* child = item.CtlType == ODT_BUTTON ? ChildPeer::Of(item.hwndItem) : nullptr;
      if (!child) return false;
      if (child->control_.Kind() == ControlKind::kPictureButton)
        DrawPictureButton(child->control_, item);
      else
        child->DrawButton(item);
      result = TRUE;
      return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (const ChildPeer* child = ChildPeer::Of(reinterpret_cast<HWND>(lParam))) {
        result = child->Colors(reinterpret_cast<HDC>(wParam));
        return true;
      }
      return false;
    default:
      return false;
  }
}

LRESULT FormPeer::Receive(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT routed = 0;
  // Children's notices are routed before the form's own messages are handled.
  if (ChildPeer::RouteFromChild(window_, message, wParam, lParam, routed)) return routed;
  switch (message) {
    case WM_CLOSE:  // the user closes: the form only hides
      form().UserClose();
      return 0;
    case WM_HOTKEY:
      form().UserHotKey(int(wParam));
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window_, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush_.Handle());
      return 1;
    }
    case WM_ACTIVATE:
      // Remembers the child that had the focus when the form is deactivated; WM_SETFOCUS hands it
      // back.
      if (LOWORD(wParam) == WA_INACTIVE && IsChild(window_, GetFocus())) focus_ = GetFocus();
      break;
    case WM_SETFOCUS:  // back to the control that had it, as dialogs do
      // IsWindow skips a remembered window that has been destroyed since; the default handling is
      // skipped either way.
      if (IsWindow(focus_) && IsChild(window_, focus_)) ::SetFocus(focus_);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace

// Adds a global atom for the name and stores the atom as the property's value. ClearControlName
// drops the atom's reference, so each set must be matched by a clear.
void SetControlName(HWND control, std::string_view name) {
  SetPropW(control, kControlNameProperty, reinterpret_cast<HANDLE>(UINT_PTR(GlobalAddAtomW(Wide(FromUtf8(name))))));
}

void ClearControlName(HWND control) {
  GlobalDeleteAtom(ATOM(reinterpret_cast<UINT_PTR>(RemovePropW(control, kControlNameProperty))));
}

// Reads the atom back into a buffer of 256 wide characters. A window without the property gives
// atom 0 and length 0, so an empty name.
std::u16string ControlName(HWND control) {
  const ATOM atom = ATOM(reinterpret_cast<UINT_PTR>(GetPropW(control, kControlNameProperty)));
  wchar_t name[256];
  const UINT length = atom ? GlobalGetAtomNameW(atom, name, int(std::size(name))) : 0;
  return FromWide(name, length);
}

namespace {

struct NameSearch {
  std::u16string_view name;
  HWND found = nullptr;
};

// Returning FALSE stops EnumChildWindows at the first match; it visits descendants at any depth.
BOOL CALLBACK MatchName(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<NameSearch*>(data);
  if (ControlName(child) != search->name) return TRUE;
  search->found = child;
  return FALSE;
}

}  // namespace

HWND FindNamedControl(HWND form, std::u16string_view name) {
  NameSearch search{name};
  EnumChildWindows(form, MatchName, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::unique_ptr<ControlPeer> MakeRichEditPeer(RichEdit& edit);  // richedit_win32.cpp

}  // namespace win32

// Picks the peer by kind: rich edit, form, or a child window for every other kind.
std::unique_ptr<ControlPeer> MakeControlPeer(Control& control) {
  if (control.Kind() == ControlKind::kRichEdit)
    return win32::MakeRichEditPeer(static_cast<RichEdit&>(control));
  if (control.Kind() == ControlKind::kForm)
    return std::make_unique<win32::FormPeer>(static_cast<Form&>(control));
  return std::make_unique<win32::ChildPeer>(control);
}

}  // namespace orbuno::platform
