// Acting as a user on any of the plug-in's windows, found by the form's class
// name and the control's design name: through the headless window system on
// POSIX, through window messages on the real windows on Windows.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orbuno::host::ui {

// A step that cannot be done as asked (no such control, a disabled one, a bad value).
class UiError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Changes a control as a user would: text for edits, 0/1 for check boxes,
// an index for radio groups, drop-down lists and page controls, a number for
// spin edits. A disabled or hidden control refuses.
void Set(const std::string& form, const std::string& control, const std::string& value);
void Click(const std::string& form, const std::string& control);
// Presses and releases a key in the control: Enter, Escape, Delete, Space,
// Up, Down.
void Key(const std::string& form, const std::string& control, const std::string& key);
// A list row: "check", "uncheck" or "select".
void Row(const std::string& form, const std::string& control, int index, const std::string& action);

// How the next file or font dialog is answered.
struct DialogAnswer {
  enum class Kind { kCancel, kFile, kFont } kind = Kind::kCancel;
  std::u16string path;
  std::u16string fontName;
  int fontSize = 0;
  std::uint8_t fontStyle = 0;
  std::uint32_t fontColor = 0;
};
void AnswerNextDialog(const DialogAnswer& answer);

// Chooses an item of the popup menu: armed before the menu pops up (a real
// menu holds the thread while it is open), chosen once it has.
void ArmMenuChoice(int index);
void ChooseMenuItem(int index);

// One line per control (the form first), each starting with its design name.
std::vector<std::string> Dump(const std::string& form);
// A picture of the window's client area, as PNG or JPEG by the file's extension.
void Shot(const std::string& form, const std::string& file);
// A right click (button down and up) in the middle of a control.
void RightClick(const std::string& form, const std::string& control);
// The window system's objects the process holds now, as one line: on Windows
// "gdi=N user=N" and each kind of GDI and USER object the backends made
// ("dc=N font=N ..."); headless, its windows, hot keys and atoms.
std::string Counts();

// The key names `Key` knows, as Windows virtual-key codes; 0 for others.
unsigned VirtualKey(const std::string& name);

// A text for a dump line: UTF-8, its line breaks shown escaped (\r, \n) so
// that one control stays on one line.
std::string DumpText(const std::u16string& text);

}  // namespace orbuno::host::ui
