/*
 * Each public call finds the form by class name through the headless layer. Reach then finds the
 * control by design name and refuses a disabled or hidden one. The control is cast by its
 * ControlKind to its concrete class, and its User* operation or a headless helper is called, so it
 * changes as a user's action would change it. Dumps walk the control tree depth first, with the
 * form's own line first. A dialog answer is queued before it is needed, and a menu item is chosen
 * once the menu is open.
 */
#ifndef _WIN32
// The ui driver on the headless window system: controls are reached through
// the automation API and changed through their User* operations.
#include <cstdio>
#include <sstream>

#include "platform/controls_choice.h"
#include "platform/controls_list.h"
#include "platform/controls_pages.h"
#include "platform/custom_control.h"
#include "platform/headless.h"
#include "platform/richedit.h"
#include "platform/text.h"
#include "ui_driver.h"
#include "ui_shot.h"

namespace orbuno::host::ui {

namespace {

using platform::Control;
using platform::ControlKind;
namespace headless = platform::headless;

platform::Form& FindForm(const std::string& form) {
  platform::Form* found = headless::FindForm(form);
  if (!found) throw UiError("no window " + form);
  return *found;
}

// A control the user can reach now.
Control& Reach(const std::string& form, const std::string& name) {
  // FindForm throws first if the form is absent, so the messages tell a missing window apart from
  // a missing control.
  Control* control = FindForm(form).FindChild(name);
  if (!control) throw UiError("no control " + form + "." + name);
  if (!control->Reachable()) throw UiError(form + "." + name + " is disabled or hidden");
  return *control;
}

std::int64_t Number(const std::string& text) {
  char* end = nullptr;
  // Decimal only, unlike the step parser's Number: "0x10" is refused here.
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') throw UiError("\"" + text + "\" is not a number");
  return value;
}

// count is the control's item count; a valid index runs from 0 to count - 1, so a control with no
// items refuses every index.
int Index(const std::string& text, int count) {
  const std::int64_t index = Number(text);
  if (index < 0 || index >= count) throw UiError("no item " + text);
  return int(index);
}

const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kForm: return "form";
    case ControlKind::kButton: return "button";
    case ControlKind::kEdit: return "edit";
    case ControlKind::kMemo: return "memo";
    case ControlKind::kLabel: return "label";
    case ControlKind::kCheckBox: return "checkbox";
    case ControlKind::kPageControl: return "pages";
    case ControlKind::kTabSheet: return "page";
    case ControlKind::kRadioGroup: return "radiogroup";
    case ControlKind::kComboBox: return "dropdown";
    case ControlKind::kSpinEdit: return "spinedit";
    case ControlKind::kGroupBox: return "groupbox";
    case ControlKind::kListView: return "listview";
    case ControlKind::kPictureButton: return "picturebutton";
    case ControlKind::kCustom: return "custom";
    case ControlKind::kRichEdit: return "richedit";
  }
  // Reached only for a value outside the enumerators listed.
  return "control";
}

void DumpItems(const std::string& name, const std::vector<std::u16string>& items, std::vector<std::string>& lines) {
  for (size_t i = 0; i < items.size(); ++i)
    lines.push_back(name + "[" + std::to_string(i) + "] item=" + DumpText(items[i]));
}

void DumpControl(const Control& control, std::vector<std::string>& lines) {
  std::ostringstream line;
  // Streams write bools as 1 and 0, so a line reads like "btnOk button enabled=1 visible=1
  // text=OK".
  line << control.Name() << ' ' << KindName(control.Kind()) << " enabled=" << control.Enabled()
       << " visible=" << control.Visible();
  switch (control.Kind()) {
    case ControlKind::kCheckBox:
      line << " checked=" << static_cast<const platform::CheckBox&>(control).Checked();
      break;
    case ControlKind::kRadioGroup:
      line << " index=" << static_cast<const platform::RadioGroup&>(control).ItemIndex();
      break;
    case ControlKind::kComboBox:
      line << " index=" << static_cast<const platform::ComboBox&>(control).ItemIndex();
      break;
    case ControlKind::kPageControl:
      line << " index=" << static_cast<const platform::PageControl&>(control).ActivePageIndex();
      break;
    case ControlKind::kListView:
      line << " selected=" << static_cast<const platform::ListView&>(control).Selected();
      break;
    default:
      break;
  }
  // A spin edit shows its number as value= in place of text=.
  if (control.Kind() == ControlKind::kSpinEdit)
    line << " value=" << static_cast<const platform::SpinEdit&>(control).Value();
  else
    line << " text=" << DumpText(control.Text());
  // hint= appears only when the control has a hint.
  if (!control.Hint().empty()) line << " hint=" << DumpText(control.Hint());
  lines.push_back(line.str());
  if (control.Kind() == ControlKind::kRadioGroup)
    DumpItems(control.Name(), static_cast<const platform::RadioGroup&>(control).Items(), lines);
  if (control.Kind() == ControlKind::kComboBox)
    DumpItems(control.Name(), static_cast<const platform::ComboBox&>(control).Items(), lines);
  if (control.Kind() == ControlKind::kListView) {
    const auto& list = static_cast<const platform::ListView&>(control);
    for (size_t i = 0; i < list.Columns().size(); ++i)
      lines.push_back(control.Name() + ".column[" + std::to_string(i) + "] width=" +
                      std::to_string(list.Columns()[i].width) + " caption=" + DumpText(list.Columns()[i].caption));
    for (int i = 0; i < list.RowCount(); ++i) {
      const platform::ListRow& row = list.Rows()[i];
      // A row with fewer cells shows an empty caption or path.
      lines.push_back(control.Name() + "[" + std::to_string(i) + "] checked=" + (row.checked ? "1" : "0") +
                      " caption=" + DumpText(row.cells.size() > 0 ? row.cells[0] : u"") +
                      " path=" + DumpText(row.cells.size() > 1 ? row.cells[1] : u""));
    }
  }
  if (control.Kind() == ControlKind::kRichEdit) {
    // Its paragraphs, then its format runs: positions count CR LF as two.
    const auto& view = static_cast<const platform::RichEdit&>(control);
    const std::u16string& text = view.Text();
    int line = 0;
    for (size_t start = 0; start < text.size(); ++line) {
      size_t end = text.find(u"\r\n", start);
      if (end == std::u16string::npos) end = text.size();
      lines.push_back(control.Name() + "[" + std::to_string(line) + "] line=" + DumpText(text.substr(start, end - start)));
      start = end + 2;
    }
    for (const auto& run : view.Runs()) {
      char format[64];
      std::snprintf(format, sizeof format, " color=0x%08X bold=%d", unsigned(run.format.color), run.format.bold ? 1 : 0);
      lines.push_back(control.Name() + ".run " + std::to_string(run.start) + " " + std::to_string(run.length) + format);
    }
  }
  // Children follow their parent's lines, depth first, so each control's subtree is listed
  // together.
  for (const Control* child : control.Children()) DumpControl(*child, lines);
}

}  // namespace

void Set(const std::string& form, const std::string& name, const std::string& value) {
  Control& control = Reach(form, name);
  switch (control.Kind()) {
    case ControlKind::kEdit:
    case ControlKind::kMemo:
      if (static_cast<platform::Edit&>(control).ReadOnly()) throw UiError(form + "." + name + " is read-only");
      // TypeText types the value into the control; a read-only one is refused just above.
      headless::TypeText(control, platform::FromUtf8(value));
      return;
    case ControlKind::kCheckBox: {
      if (value != "0" && value != "1") throw UiError("a check box is set to 0 or 1");
      // Clicks only when the box is not already in the asked state, so setting the current state
      // does nothing and a change goes through the click path.
      if (static_cast<platform::CheckBox&>(control).Checked() != (value == "1")) headless::Click(control);
      return;
    }
    case ControlKind::kRadioGroup: {
      auto& group = static_cast<platform::RadioGroup&>(control);
      // Index checks the value against the item count before UserSelect sees it.
      group.UserSelect(Index(value, group.Count()));
      return;
    }
    case ControlKind::kComboBox: {
      auto& list = static_cast<platform::ComboBox&>(control);
      list.UserSelect(Index(value, list.Count()));
      return;
    }
    case ControlKind::kPageControl: {
      auto& pages = static_cast<platform::PageControl&>(control);
      pages.UserSelectPage(Index(value, pages.PageCount()));
      return;
    }
    case ControlKind::kSpinEdit:
      // The parsed number goes to UserSetValue as it is.
      static_cast<platform::SpinEdit&>(control).UserSetValue(Number(value));
      return;
    default:
      // Buttons, labels, list views and the remaining kinds take no value.
      throw UiError(form + "." + name + " takes no value");
  }
}

void Click(const std::string& form, const std::string& name) {
  Control& control = Reach(form, name);
  switch (control.Kind()) {
    case ControlKind::kButton:
    case ControlKind::kPictureButton:
    case ControlKind::kCheckBox:
    case ControlKind::kLabel:
      // A check box is clickable here too, which toggles it.
      headless::Click(control);
      return;
    default:
      throw UiError(form + "." + name + " is not clicked");
  }
}

void Key(const std::string& form, const std::string& name, const std::string& key) {
  Control& control = Reach(form, name);
  const unsigned code = VirtualKey(key);
  if (code == 0) throw UiError("unknown key " + key);
  // Enter goes to PressEnter whatever the control is; Escape goes to the form, not to the control.
  if (key == "Enter") {
    headless::PressEnter(control);
  } else if (key == "Escape") {
    FindForm(form).UserPressEscape();
  } else if (key == "Space" && control.Kind() == ControlKind::kCheckBox) {
    headless::Click(control);
  } else if (control.Kind() == ControlKind::kListView) {
    static_cast<platform::ListView&>(control).UserKeyUp(code);
  }
}

void Row(const std::string& form, const std::string& name, int index, const std::string& action) {
  Control& control = Reach(form, name);
  if (control.Kind() != ControlKind::kListView) throw UiError(form + "." + name + " has no rows");
  auto& list = static_cast<platform::ListView&>(control);
  if (index < 0 || index >= list.RowCount()) throw UiError("no row " + std::to_string(index));
  // check and uncheck both go to UserCheckRow, with true only for "check".
  if (action == "check" || action == "uncheck")
    list.UserCheckRow(index, action == "check");
  else if (action == "select")
    list.UserSelectRow(index);
  else
    throw UiError("a row is checked, unchecked or selected");
}

void AnswerNextDialog(const DialogAnswer& answer) {
  headless::DialogAnswer queued;
  switch (answer.kind) {
    // A cancel leaves queued as default-constructed.
    case DialogAnswer::Kind::kCancel:
      break;
    case DialogAnswer::Kind::kFile:
      queued.kind = headless::DialogAnswer::Kind::kFile;
      queued.path = answer.path;
      break;
    case DialogAnswer::Kind::kFont:
      queued.kind = headless::DialogAnswer::Kind::kFont;
      queued.font = {.name = answer.fontName, .size = answer.fontSize, .color = answer.fontColor,
                     .style = answer.fontStyle};
      break;
  }
  // Each call queues one answer for a later dialog of the headless window system.
  headless::QueueDialogAnswer(std::move(queued));
}

// Nothing to arm here: ChooseMenuItem picks the item after the menu is already open.
void ArmMenuChoice(int) {}

void ChooseMenuItem(int index) {
  const platform::PopupMenu* menu = headless::OpenMenu();
  if (!menu) throw UiError("no menu is open");
  if (index < 0 || index >= int(menu->items.size())) throw UiError("no menu item " + std::to_string(index));
  const platform::MenuItem& item = menu->items[index];
  // A disabled item or a separator closes the menu before the error.
  if (!item.enabled || item.IsSeparator()) {
    headless::CloseMenu();
    throw UiError("menu item " + std::to_string(index) + " is disabled");
  }
  headless::ChooseMenuItem(index);
}

std::vector<std::string> Dump(const std::string& form) {
  std::vector<std::string> lines;
  // The form itself is the root of the walk, so its line comes first.
  DumpControl(FindForm(form), lines);
  return lines;
}

// The headless layer draws the form; SaveShot picks PNG or JPEG by the file's extension.
void Shot(const std::string& form, const std::string& file) { SaveShot(DrawForm(FindForm(form)), file); }

void RightClick(const std::string& form, const std::string& name) {
  Control& control = Reach(form, name);
  if (control.Kind() != ControlKind::kCustom) throw UiError(form + "." + name + " takes no right click");
  auto& custom = static_cast<platform::CustomControl&>(control);
  // The middle in the control's own coordinates: a 120 by 40 control is pressed at (60, 20).
  const platform::Point middle{control.Bounds().Width() / 2, control.Bounds().Height() / 2};
  custom.UserMouseDown(platform::MouseButton::kRight, middle);
  custom.UserMouseUp(platform::MouseButton::kRight, middle);
}

namespace {

int CountWindows(const Control& control) {
  // Only controls that hold a window handle count, across the whole subtree.
  int count = control.Handle() ? 1 : 0;
  for (const Control* child : control.Children()) count += CountWindows(*child);
  return count;
}

}  // namespace

std::string Counts() {
  int windows = 0;
  for (const platform::Form* form : headless::Forms()) windows += CountWindows(*form);
  // Example result: "window=7 hotkey=1 atom=3".
  return "window=" + std::to_string(windows) + " hotkey=" + std::to_string(headless::HotKeys().size()) +
         " atom=" + std::to_string(headless::AtomCount());
}

}  // namespace orbuno::host::ui
#endif
