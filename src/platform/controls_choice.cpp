/*
 * Implements three choice controls on top of the state kept in Control. RadioGroup and ComboBox
 * share ItemList: a list of item texts and a selected index, where -1 means none. SpinEdit keeps
 * an integer clamped into its range and writes it as decimal text. Program-side setters report
 * each change through Changed. User* entry points apply the same bounds, do nothing when the
 * control is disabled or nothing changes, and then run the control's handler. ComboBox copies its
 * selected item into Text() through SyncText after every change of items or index.
 */
#include "platform/controls_choice.h"

#include <algorithm>

#include "platform/system.h"

namespace orbuno::platform {

RadioGroup::RadioGroup(Control* parent, std::string name)
    : Control(ControlKind::kRadioGroup, std::move(name), parent) {
  CreatePeer();
}

void RadioGroup::SetItems(std::vector<std::u16string> items) {
  items_ = std::move(items);
  // Only a selection past the new end is dropped: with index 3 and two new items it becomes -1,
  // while index 1 survives even if it now names a different text.
  if (index_ >= Count()) index_ = -1;
  Changed(Property::kItems);
}

void RadioGroup::SetItemIndex(int index) {
  // Any out-of-range index, negative or past the end, clears the selection: SetItemIndex(5) on
  // three items gives -1. The early return keeps an unchanged index from notifying the peer.
  if (index < 0 || index >= Count()) index = -1;
  if (index == index_) return;
  index_ = index;
  Changed(Property::kSelection);
}

void RadioGroup::UserSelect(int index) {
  if (!Enabled() || index < 0 || index >= Count() || index == index_) return;
  index_ = index;
  Changed(Property::kSelection);  // the buttons are not exclusive by themselves
  RunHandler(onClick);
}

ComboBox::ComboBox(Control* parent, std::string name)
    : Control(ControlKind::kComboBox, std::move(name), parent) {
  SetColor(kWhite);
  CreatePeer();
}

// items_[index_] is in bounds because every path that sets index_ keeps it within -1 to Count() -
// 1, and SetItem never shrinks the list.
void ComboBox::SyncText() { SetText(index_ >= 0 ? items_[index_] : u""); }

void ComboBox::SetItems(std::vector<std::u16string> items) {
  items_ = std::move(items);
  if (index_ >= Count()) index_ = -1;
  Changed(Property::kItems);
  SyncText();
}

void ComboBox::SetItem(int index, std::u16string text) {
  // index == Count() is accepted and appends: SetItem(2, ...) on two items makes three.
  if (index < 0 || index > Count()) return;
  if (index == Count())
    items_.push_back(std::move(text));
  else
    items_[index] = std::move(text);
  Changed(Property::kItems);
  // Replacing the text of the selected item changes Text() as well, so the text is resynchronised
  // after every item change.
  SyncText();
}

void ComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) index = -1;
  if (index == index_) return;
  index_ = index;
  Changed(Property::kSelection);
  SyncText();
}

void ComboBox::SelectText(std::u16string_view text) {
  const auto found = std::find(items_.begin(), items_.end(), text);
  // std::find stops at the first match, so with duplicate texts the lower index wins; no match
  // passes -1, which clears the selection.
  SetItemIndex(found == items_.end() ? -1 : int(found - items_.begin()));
}

void ComboBox::UserSelect(int index) {
  // Unlike SetItemIndex, an out-of-range index from the user is ignored rather than clearing the
  // selection.
  if (!Enabled() || index < 0 || index >= Count() || index == index_) return;
  index_ = index;
  SyncText();
  RunHandler(onChange);
}

SpinEdit::SpinEdit(Control* parent, std::string name)
    : Control(ControlKind::kSpinEdit, std::move(name), parent) {
  SetColor(kWhite);
  // Gives Text() the starting value_ of 0, which lies in the default range 0 to 100.
  SetText(u"0");
  CreatePeer();
}

void SpinEdit::SetRange(std::int32_t min, std::int32_t max) {
  min_ = min;
  // A max below min is raised to min, so SetRange(10, 5) allows only 10.
  max_ = std::max(min, max);
  Changed(Property::kRange);
  // Re-clamps the current value into the new range and rewrites the text, e.g. 50 under
  // SetRange(0, 20) becomes 20.
  SetValue(value_);
}

void SpinEdit::SetValue(std::int32_t value) {
  value_ = std::clamp(value, min_, max_);
  std::u16string text;
  // std::to_string yields only ASCII digits and '-', so widening each char is exact: -42 becomes
  // u"-42".
  for (char c : std::to_string(value_)) text += char16_t(c);
  SetText(std::move(text));
}

void SpinEdit::UserSetValue(std::int64_t value) {
  if (!Enabled()) return;
  // Clamping happens in 64 bits before narrowing, so a typed 5000000000 with max 100 gives 100
  // instead of wrapping.
  const std::int32_t clamped = std::int32_t(std::clamp<std::int64_t>(value, min_, max_));
  // Compared before SetValue overwrites value_. SetValue still runs when nothing changed, so a
  // typed 150 is rewritten as 100 when 100 is already the value.
  const bool changed = clamped != value_;
  SetValue(clamped);
  if (changed) RunHandler(onChange);
}

}  // namespace orbuno::platform
