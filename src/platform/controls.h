// Windows and controls. The state of every control lives here, above the
// backends; a backend peer only reflects it into a real window (Win32) or
// keeps it visible to the automation API (headless). When the user changes a
// control, the backend reports it through the User* operations, which update
// the state and fire the control's events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace orbuno::platform {

class ControlPeer;  // see backend.h

enum class ControlKind {
  kForm,
  kButton,
  kEdit,
  kMemo,
  kLabel,
  kCheckBox,
  kPageControl,
  kTabSheet,
  kRadioGroup,
  kComboBox,   // a drop-down list without free text
  kSpinEdit,
  kGroupBox,
  kListView,
  kPictureButton,
  kCustom,  // draws itself (custom_control.h)
  kRichEdit,  // platform/richedit.h
};

// What changed, so that a peer updates only that.
enum class Property {
  kText,
  kVisible,
  kEnabled,
  kBounds,
  kFont,
  kColor,
  kChecked,
  kIcon,
  kFocus,
  kActive,
  kZOrder,
  kHint,
  kItems,      // the items of a list, radio group or page control
  kSelection,  // the selected item, page or row
  kRange,      // a spin edit's bounds
  kColumns,    // a list view's columns
  kRows,       // a list view's rows
  kPicture,
  kLayout,     // a label's alignment, wrapping or cursor; an edit's read-only state or border
};

class Control {
 public:
  // name: the design name of a control ("meQuestion") or the class name of a
  // form ("TQuestionForm"), by which automation and Win32 find it.
  Control(ControlKind kind, std::string name, Control* parent);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  ControlKind Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  Control* Parent() const { return parent_; }
  const std::vector<Control*>& Children() const { return children_; }
  Control* FindChild(std::string_view name) const;
  NativeHandle Handle() const;

  const std::u16string& Text() const { return text_; }
  void SetText(std::u16string text);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  const Rect& Bounds() const { return bounds_; }
  void SetBounds(Rect bounds);
  const Font& GetFont() const { return font_; }
  void SetFont(Font font);
  Color GetColor() const { return color_; }
  void SetColor(Color color);
  void SetFocus();
  // The text shown when the mouse rests on the control (empty: none).
  const std::u16string& Hint() const { return hint_; }
  void SetHint(std::u16string hint);
  // Visible and enabled along with every window it sits on: what a user can reach.
  bool Reachable() const;

  // The user acted on the control (from a backend or the automation API).
  void UserSetText(std::u16string text);
  virtual void UserClick();

  std::function<void()> onClick;
  std::function<void()> onChange;

 protected:
  void Changed(Property what);
  // A derived kind's own follow-up to a change of state, before the peer shows it.
  virtual void StateChanged(Property what) {}
  // After the bounds changed (the window moved or was resized).
  virtual void BoundsChanged(const Rect& old) {}
  ControlPeer* Peer() const { return peer_.get(); }
  void CreatePeer();  // called by the most derived constructor

 private:
  ControlKind kind_;
  std::string name_;
  Control* parent_;
  std::vector<Control*> children_;
  std::u16string text_;
  bool visible_ = true;
  bool enabled_ = true;
  Rect bounds_;
  Font font_;
  Color color_ = kButtonFace;
  std::u16string hint_;
  std::unique_ptr<ControlPeer> peer_;
};

class Button final : public Control {
 public:
  Button(Control* parent, std::string name, bool isDefault = false);
  bool IsDefault() const { return default_; }
  // The cancel button is pressed by Escape.
  bool IsCancel() const { return cancel_; }
  void SetCancel(bool cancel) { cancel_ = cancel; }

 private:
  bool default_;
  bool cancel_ = false;
};

// Edit boxes: one line (kEdit) or several (kMemo).
class Edit final : public Control {
 public:
  Edit(Control* parent, std::string name, bool multiLine);
  // When false, Enter does not break the line: it presses the default button.
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool want) { wantReturns_ = want; }
  void Clear() { SetText(u""); }
  // A read-only edit shows its text and lets it be selected, not typed over.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  // Without a border the text sits flat on the edit's colour.
  bool HasBorder() const { return border_; }
  void SetBorder(bool border);

 private:
  bool wantReturns_ = true;
  bool readOnly_ = false;
  bool border_ = true;
};

enum class Alignment { kLeft, kRight, kCenter };

// A label sizes itself to its text unless it wraps words; a right-aligned
// label keeps its right edge where it was.
class Label final : public Control {
 public:
  Label(Control* parent, std::string name);
  Alignment GetAlignment() const { return alignment_; }
  void SetAlignment(Alignment alignment);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);
  bool HandCursor() const { return handCursor_; }
  void SetHandCursor(bool hand);
  // Sizes the label to its text in its font (not for wrapping labels).
  void AdjustBounds();

 protected:
  void StateChanged(Property what) override;

 private:
  Alignment alignment_ = Alignment::kLeft;
  bool wordWrap_ = false;
  bool handCursor_ = false;
};

class CheckBox final : public Control {
 public:
  CheckBox(Control* parent, std::string name);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  void UserClick() override;  // toggles, then fires onClick

 private:
  bool checked_ = false;
};

enum class BorderStyle { kSingle, kNone };

// A top-level window. Closing it by the user only hides it.
class Form final : public Control {
 public:
  Form(std::string className, BorderStyle border, int clientWidth, int clientHeight);
  ~Form() override;

  BorderStyle Border() const { return border_; }
  NativeHandle Icon() const { return icon_; }
  void SetIcon(NativeHandle icon);
  Control* DefaultButton() const;
  Control* CancelButton() const;

  // Make the window the active one (brought to front, keyboard input).
  void Activate();
  void BringToFront();
  // Place the window in the middle of the screen's work area.
  void CenterOnScreen();
  // Shape the window to the ellipse inscribed in its client rectangle.
  void SetElliptic(bool elliptic);
  bool Elliptic() const { return elliptic_; }

  // The user closed the window (system menu, close button).
  void UserClose();
  // A system-wide hot key registered on this window was pressed.
  void UserHotKey(int id);
  // Enter pressed in a control that does not want it: the default button is pressed.
  void UserPressEnter();
  // Escape: the cancel button is pressed.
  void UserPressEscape();

  std::function<void(int id)> onHotKey;

 private:
  BorderStyle border_;
  NativeHandle icon_ = 0;
  bool elliptic_ = false;
};

// A window-message timer, with the semantics of the usual UI timer: setting
// the interval restarts a running timer only when the value differs, and
// enabling an enabled timer changes nothing.
class TimerPeer;  // see backend.h
class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  void Fire();  // called by the backend on each tick
  std::function<void()> onTimer;

 private:
  void Restart();
  std::uint32_t interval_ = 1000;
  bool enabled_ = false;
  std::unique_ptr<TimerPeer> peer_;
};

struct MenuItem {
  std::u16string caption;  // "-" makes a separator
  bool enabled = true;
  bool isDefault = false;   // shown bold
  std::function<void()> onClick;
  bool IsSeparator() const { return caption == u"-"; }
};

class PopupMenu {
 public:
  std::vector<MenuItem> items;
  // Shows the menu at a screen point; the chosen item's onClick runs.
  void Popup(Point screen);
  // The user chose an item (called by the backend).
  void Choose(int index) const;
};

// Icons: loaded from a file (the name in the ANSI code page). Throws IoError
// with the text of the failed read.
class Icon {
 public:
  Icon() = default;
  ~Icon();
  Icon(const Icon&) = delete;
  Icon& operator=(const Icon&) = delete;
  // `path` is UTF-8. Throws IoError; a file of more than `maxBytes` is refused unread.
  void LoadFromFile(const std::string& path, std::uint64_t maxBytes);
  NativeHandle Handle() const { return handle_; }
  bool Empty() const { return handle_ == 0; }

 private:
  NativeHandle handle_ = 0;
};

}  // namespace orbuno::platform
