/*
 * Keeps a tree of controls in which each control links itself into its parent's child list when it
 * is built. Program-side setters store the new state and call Changed, which first runs the
 * subclass's StateChanged hook and then has the peer show the change. The User methods come from
 * the window system instead: they update state and run the event handlers through RunHandler, and
 * most of them skip Changed. Each concrete control creates its peer at the end of its own
 * constructor, once its fields are set. Timers and popup menus follow the same pattern, with
 * handlers run through RunHandler.
 */
#include "platform/controls.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/metrics.h"
#include "platform/system.h"
#include "platform/text.h"

namespace orbuno::platform {

namespace {
// A function-local static exists from its first use, so RunHandler still has a title when
// SetApplicationTitle was never called.
std::u16string& ApplicationTitle() {
  static std::u16string title;
  return title;
}
}  // namespace

void SetApplicationTitle(std::u16string_view title) { ApplicationTitle() = title; }

// An empty handler does nothing. An exception thrown by a handler becomes an error box and does
// not leave the event. WideTextError is caught before std::exception so that its wide text is
// shown whole; any other what() is read as ANSI.
void RunHandler(const std::function<void()>& handler) {
  if (!handler) return;
  try {
    handler();
  } catch (const WideTextError& error) {
    ShowMessageBox(0, error.Text(), ApplicationTitle(), kMbIconError);
  } catch (const std::exception& error) {
    ShowMessageBox(0, FromAnsi(error.what()), ApplicationTitle(), kMbIconError);
  } catch (...) {
    ShowMessageBox(0, u"Unexpected failure", ApplicationTitle(), kMbIconError);
  }
}

Control::Control(ControlKind kind, std::string name, Control* parent)
    : kind_(kind), name_(std::move(name)), parent_(parent) {
  // Children are kept in creation order, and FindChild and FindButton search in that order.
  if (parent_) parent_->children_.push_back(this);
}

// The peer goes first, while the control is still linked. The control then leaves its parent's
// list, and each child loses its parent pointer so its own destructor never reaches this object.
Control::~Control() {
  peer_.reset();
  if (parent_) std::erase(parent_->children_, this);
  for (Control* child : children_) child->parent_ = nullptr;
}

void Control::CreatePeer() { peer_ = MakeControlPeer(*this); }

// The hook runs before the peer reflects the change: a Label's text change resizes it, and that
// bounds change reaches the peer before the text itself does.
void Control::Changed(Property what) {
  StateChanged(what);
  if (peer_) peer_->Reflect(what);
}

void Control::SetHint(std::u16string hint) {
  if (hint == hint_) return;
  hint_ = std::move(hint);
  Changed(Property::kHint);
}

// A hidden or disabled ancestor makes the control unreachable, even when its own flags are set.
bool Control::Reachable() const {
  for (const Control* control = this; control; control = control->parent_)
    if (!control->visible_ || !control->enabled_) return false;
  return true;
}

// Depth-first over the descendants only; the control's own name is not checked.
Control* Control::FindChild(std::string_view name) const {
  for (Control* child : children_) {
    if (child->name_ == name) return child;
    if (Control* found = child->FindChild(name)) return found;
  }
  return nullptr;
}

// Before CreatePeer there is no native handle, and the result is 0.
NativeHandle Control::Handle() const { return peer_ ? peer_->Handle() : 0; }

void Control::SetText(std::u16string text) {
  if (text == text_) return;
  text_.swap(text);  // the old text's memory goes now, also when the new one is short
  Changed(Property::kText);
}

void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed(Property::kVisible);
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed(Property::kEnabled);
}

void Control::SetBounds(Rect bounds) {
  if (bounds == bounds_) return;
  // The old rectangle is saved so that BoundsChanged can see where the control was after the peer
  // has already moved it.
  const Rect old = bounds_;
  bounds_ = bounds;
  Changed(Property::kBounds);
  BoundsChanged(old);
}

// Font and colour report a change even when the value is the same.
void Control::SetFont(Font font) {
  font_ = std::move(font);
  Changed(Property::kFont);
}

void Control::SetColor(Color color) {
  color_ = color;
  Changed(Property::kColor);
}

// Focus has no stored state; it is only a signal to the peer.
void Control::SetFocus() { Changed(Property::kFocus); }

// The text came from the native control, so Changed is not called; only onChange runs.
void Control::UserSetText(std::u16string text) {
  if (text == text_) return;
  text_ = std::move(text);
  RunHandler(onChange);
}

void Control::UserClick() {
  // Only the control's own enabled flag counts here, not its ancestors'.
  if (enabled_) RunHandler(onClick);
}

Button::Button(Control* parent, std::string name, bool isDefault)
    : Control(ControlKind::kButton, std::move(name), parent), default_(isDefault) {
  CreatePeer();
}

Edit::Edit(Control* parent, std::string name, bool multiLine)
    : Control(multiLine ? ControlKind::kMemo : ControlKind::kEdit, std::move(name), parent) {
  // With no peer yet, Changed only runs the hook, and the peer starts out white when it is
  // created.
  SetColor(kWhite);
  CreatePeer();
}

void Edit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  Changed(Property::kLayout);
}

void Edit::SetBorder(bool border) {
  border_ = border;
  Changed(Property::kLayout);
}

Label::Label(Control* parent, std::string name)
    : Control(ControlKind::kLabel, std::move(name), parent) {
  CreatePeer();
}

void Label::SetAlignment(Alignment alignment) {
  alignment_ = alignment;
  Changed(Property::kLayout);
}

void Label::SetWordWrap(bool wrap) {
  wordWrap_ = wrap;
  Changed(Property::kLayout);
}

void Label::SetHandCursor(bool hand) {
  handCursor_ = hand;
  Changed(Property::kLayout);
}

// A word-wrapped label keeps its size. A right-aligned one keeps its right edge, so with right 200
// and a text width of 50 the left edge becomes 150.
void Label::AdjustBounds() {
  if (wordWrap_) return;
  const Rect& old = Bounds();
  const int width = TextWidth(GetFont(), Text());
  const int height = TextHeight(GetFont());
  if (alignment_ == Alignment::kRight)
    SetBounds({old.right - width, old.top, old.right, old.top + height});
  else
    SetBounds({old.left, old.top, old.left + width, old.top + height});
}

void Label::StateChanged(Property what) {
  if (what == Property::kText || what == Property::kFont) AdjustBounds();
}

CheckBox::CheckBox(Control* parent, std::string name)
    : Control(ControlKind::kCheckBox, std::move(name), parent) {
  CreatePeer();
}

void CheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Changed(Property::kChecked);
}

// The check comes before the toggle, so a disabled box neither flips nor runs onClick. The flip
// itself does not go through Changed.
void CheckBox::UserClick() {
  if (!Enabled()) return;
  checked_ = !checked_;
  Control::UserClick();
}

Form::Form(std::string className, BorderStyle border, int clientWidth, int clientHeight)
    : Control(ControlKind::kForm, std::move(className), nullptr), border_(border) {
  // A form starts hidden, at the origin, with its client size as bounds until CenterOnScreen or
  // SetBounds moves it.
  SetVisible(false);
  SetBounds({0, 0, clientWidth, clientHeight});
  CreatePeer();
}

Form::~Form() = default;

void Form::SetIcon(NativeHandle icon) {
  icon_ = icon;
  Changed(Property::kIcon);
}

namespace {

// The first button (depth-first, as the controls were created) that holds.
Control* FindButton(const Control& top, bool (*holds)(const Button&)) {
  // Children are pushed in reverse so the first child is popped first. With children A (holding
  // A1) and B, the stack runs [B, A], then [B, A1], and visits A, A1, B in pre-order.
  std::vector<const Control*> pending(top.Children().rbegin(), top.Children().rend());
  while (!pending.empty()) {
    const Control* control = pending.back();
    pending.pop_back();
    if (control->Kind() == ControlKind::kButton && holds(*static_cast<const Button*>(control)))
      return const_cast<Control*>(control);
    pending.insert(pending.end(), control->Children().rbegin(), control->Children().rend());
  }
  return nullptr;
}

}  // namespace

Control* Form::DefaultButton() const {
  return FindButton(*this, [](const Button& button) { return button.IsDefault(); });
}

Control* Form::CancelButton() const {
  return FindButton(*this, [](const Button& button) { return button.IsCancel(); });
}

void Form::Activate() { Changed(Property::kActive); }
void Form::BringToFront() { Changed(Property::kZOrder); }

void Form::CenterOnScreen() {
  const Rect screen = ScreenWorkArea();
  const Rect& own = Bounds();
  // Example: a work area from 0 to 1920 and a form 400 wide give left = (1920 - 400) / 2 = 760.
  const int left = screen.left + (screen.Width() - own.Width()) / 2;
  const int top = screen.top + (screen.Height() - own.Height()) / 2;
  SetBounds({left, top, left + own.Width(), top + own.Height()});
}

void Form::SetElliptic(bool elliptic) {
  elliptic_ = elliptic;
  // The shape change reaches the peer as a bounds change.
  Changed(Property::kBounds);
}

// Closing only hides the form; it is not destroyed.
void Form::UserClose() { Hide(); }

void Form::UserHotKey(int id) {
  // The lambda puts the hot key call under RunHandler's error handling.
  if (onHotKey) RunHandler([&] { onHotKey(id); });
}

void Form::UserPressEnter() {
  // Enter and Escape go through the button's own UserClick, the same path as a mouse click.
  if (Control* button = DefaultButton()) button->UserClick();
}

void Form::UserPressEscape() {
  if (Control* button = CancelButton()) button->UserClick();
}

Timer::Timer() : peer_(MakeTimerPeer(*this)) {}
Timer::~Timer() = default;

void Timer::SetInterval(std::uint32_t milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  Restart();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void Timer::Restart() {
  // The timer is always stopped first, so a new interval starts a fresh period. An interval of 0
  // keeps the timer stopped even while it is enabled.
  peer_->Stop();
  if (enabled_ && interval_ > 0) peer_->Start(interval_);
}

void Timer::Fire() {
  // A tick that arrives after SetEnabled(false) runs nothing.
  if (enabled_) RunHandler(onTimer);
}

void PopupMenu::Popup(Point screen) { ShowPopupMenu(*this, screen); }

void PopupMenu::Choose(int index) const {
  // An index outside the menu is ignored, and disabled items and separators run nothing.
  if (index < 0 || index >= int(items.size())) return;
  const MenuItem& item = items[index];
  if (item.enabled && !item.IsSeparator()) RunHandler(item.onClick);
}

Icon::~Icon() {
  if (handle_) DestroyIconHandle(handle_);
}

void Icon::LoadFromFile(const std::string& path, std::uint64_t maxBytes) {
  // Refused unread, as any file that is no icon is.
  const std::optional<FileStamp> stamp = StampOfFile(FromUtf8(path));
  // When the file has no stamp, the size check is skipped and the load below reports the error.
  if (stamp && stamp->size > maxBytes) throw IoError(u"\"" + FromUtf8(path) + u"\" is not a valid icon file");
  // The new icon is loaded before the old one is destroyed, so a load that throws leaves the
  // current icon in place.
  NativeHandle loaded = LoadIconFromFile(path);
  if (handle_) DestroyIconHandle(handle_);
  handle_ = loaded;
}

}  // namespace orbuno::platform
