// Controls that choose one of several values: radio groups, drop-down
// lists and spin edits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace orbuno::platform {

// Items chosen by index; -1 when none is.
class ItemList {
 public:
  const std::vector<std::u16string>& Items() const { return items_; }
  int ItemIndex() const { return index_; }
  int Count() const { return int(items_.size()); }

 protected:
  std::vector<std::u16string> items_;
  int index_ = -1;
};

// A framed group of radio buttons; the control's text is the frame's caption.
class RadioGroup final : public Control, public ItemList {
 public:
  RadioGroup(Control* parent, std::string name);
  void SetItems(std::vector<std::u16string> items);
  void SetItemIndex(int index);  // out of range: none selected
  // The user picked a button: fires onClick when the choice changed.
  void UserSelect(int index);
};

// A drop-down list without free text. Text() is the selected item's text.
class ComboBox final : public Control, public ItemList {
 public:
  ComboBox(Control* parent, std::string name);
  void SetItems(std::vector<std::u16string> items);
  void SetItem(int index, std::u16string text);  // appends when index == Count()
  void SetItemIndex(int index);
  // Selects the first item with exactly this text; none when no item has it.
  void SelectText(std::u16string_view text);
  // The user picked an item: fires onChange when the choice changed.
  void UserSelect(int index);

 private:
  void SyncText();
};

// A number edit with up and down arrows, kept within its range.
class SpinEdit final : public Control {
 public:
  SpinEdit(Control* parent, std::string name);
  std::int32_t Value() const { return value_; }
  void SetValue(std::int32_t value);  // clamped into the range
  std::int32_t MinValue() const { return min_; }
  std::int32_t MaxValue() const { return max_; }
  void SetRange(std::int32_t min, std::int32_t max);
  // The user typed a number (or set it with the arrows): clamped, then onChange.
  void UserSetValue(std::int64_t value);

 private:
  std::int32_t value_ = 0;
  std::int32_t min_ = 0;
  std::int32_t max_ = 100;
};

}  // namespace orbuno::platform
