/*
 * Each public call finds the top-level form by class name and a control in it by design name. It
 * then tells the control's kind by window class and style, and sends the messages the control, or
 * its parent through WM_COMMAND and WM_NOTIFY, would get from a user's action. Menu and dialog
 * answers share one Pending record: ArmMenuChoice and AnswerNextDialog fill it and start a 50 ms
 * thread timer. Tick answers whatever is showing and stops the timer once nothing is pending, and
 * ChooseMenuItem afterwards checks that the menu was answered. Dumps use the same line forms as
 * the headless driver.
 */
#ifdef _WIN32
// The ui driver on the real windows: forms by class name, controls by the
// design name they carry (control_names.h), changed by the messages a user's
// action sends. Modal things (the popup menu, the common dialogs) hold the
// thread while they are open: they are answered from a thread timer, which
// their own message loops deliver.
#include <windows.h>
// The platform layer has an AddAtom of its own.
#undef AddAtom
#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "capture_win32.h"
#include "driver.h"
#include "platform/files.h"
#include "platform/imaging/imaging.h"
#include "platform/text.h"
#include "platform/win32/control_names.h"
#include "platform/win32/objects_win32.h"
#include "platform/win32/win32.h"
#include "ui_driver.h"
#include "ui_shot.h"

namespace orbuno::host::ui {

namespace {

std::u16string U16(const std::string& text) { return platform::FromUtf8(text); }
// Relies on wchar_t and char16_t both being 16-bit UTF-16 units, as on Windows.
const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::string ClassOf(HWND window) {
  wchar_t name[64];
  // Class names past 63 characters are cut; a failed call returns 0, which gives an empty name.
  const int length = GetClassNameW(window, name, 64);
  return platform::ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(name), size_t(length)));
}

// Case-insensitive, so "BUTTON" and "Button" both match.
bool IsClass(HWND window, const char* name) { return _stricmp(ClassOf(window).c_str(), name) == 0; }

std::u16string TextOf(HWND window) { return platform::win32::WindowText(window); }

HWND FindForm(const std::string& form) {
  // Takes the first top-level window of that class, whatever its title.
  HWND window = FindWindowW(W(U16(form)), nullptr);
  if (!window) throw UiError("no window " + form);
  return window;
}

HWND Find(const std::string& form, const std::string& name) {
  HWND control = platform::win32::FindNamedControl(FindForm(form), U16(name));
  if (!control) throw UiError("no control " + form + "." + name);
  return control;
}

// A control the user can reach now: it and every window it sits on visible and enabled.
HWND Reach(const std::string& form, const std::string& name) {
  HWND control = Find(form, name);
  // Walks up through every parent to the top-level window, so a hidden or disabled form refuses
  // all of its controls.
  for (HWND window = control; window; window = GetParent(window))
    if (!IsWindowVisible(window) || !IsWindowEnabled(window)) throw UiError(form + "." + name + " is disabled or hidden");
  return control;
}

std::int64_t Number(const std::string& text) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') throw UiError("\"" + text + "\" is not a number");
  return value;
}

LONG_PTR Style(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }
// Only auto check boxes count; a plain BS_CHECKBOX button is treated as a button.
bool IsCheckBox(HWND window) { return IsClass(window, "Button") && (Style(window) & BS_TYPEMASK) == BS_AUTOCHECKBOX; }
// An edit with ES_NUMBER. Callers test this before the plain "Edit" class, or a spin edit would be
// taken for an edit.
bool IsSpinEdit(HWND window) { return IsClass(window, "Edit") && (Style(window) & ES_NUMBER); }
bool IsPanel(HWND window) { return IsClass(window, "OrbunoPanel"); }

std::vector<HWND> RadioButtons(HWND group) {
  std::vector<HWND> radios;
  // Direct children only, in window order; that order fixes the index that a radio group's value
  // and its dump use.
  for (HWND child = GetWindow(group, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsClass(child, "Button") && (Style(child) & BS_TYPEMASK) == BS_RADIOBUTTON) radios.push_back(child);
  return radios;
}

void Notify(HWND control, UINT code) {
  // The NMHDR a control would send itself. SendMessageW returns only after the parent has handled
  // it, so a structure on the stack stays valid.
  NMHDR notice{control, UINT_PTR(GetDlgCtrlID(control)), code};
  SendMessageW(GetParent(control), WM_NOTIFY, notice.idFrom, LPARAM(&notice));
}

void Command(HWND control, WORD code) {
  // The control ID goes in the low word, the notification code in the high word, and the control's
  // handle in lParam.
  SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), LPARAM(control));
}

int Index(const std::string& text, int count) {
  const std::int64_t index = Number(text);
  if (index < 0 || index >= count) throw UiError("no item " + text);
  return int(index);
}

// --- modal answers ---------------------------------------------------------------

struct Pending {
  // Set by ArmMenuChoice; cleared when Tick finds the menu open, or by ChooseMenuItem when it
  // never opened.
  bool menu = false;
  int menuIndex = 0;
  // Set by AnswerNextDialog and cleared when Tick finds a dialog to answer.
  bool dialog = false;
  DialogAnswer answer;
  // The thread timer's id, 0 while none runs; Arm starts at most one.
  UINT_PTR timer = 0;
};

Pending& State() {
  // One record per process, shared by the arming calls, Tick and ChooseMenuItem.
  static Pending pending;
  return pending;
}

struct ClassSearch {
  const wchar_t* name;
  HWND found;
};

// A window procedure's kind of callback: stdcall on 32-bit Windows, which a lambda is not.
BOOL CALLBACK MatchVisibleClass(HWND window, LPARAM data) {
  // A FALSE return stops the enumeration at the first visible window of the class.
  auto* search = reinterpret_cast<ClassSearch*>(data);
  wchar_t name[32];
  GetClassNameW(window, name, 32);
  if (IsWindowVisible(window) && lstrcmpW(name, search->name) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND OwnWindowOfClass(const wchar_t* className) {
  ClassSearch search{className, nullptr};
  // Only this thread's top-level windows are searched, so a dialog of another process is never
  // answered.
  EnumThreadWindows(GetCurrentThreadId(), MatchVisibleClass, LPARAM(&search));
  return search.found;
}

void AnswerMenu(Pending& pending) {
  HWND menuWindow = FindWindowW(L"#32768", nullptr);
  // While no menu is shown, pending.menu stays set, so the next tick tries again.
  if (!menuWindow || !IsWindowVisible(menuWindow)) return;
  HMENU menu = HMENU(SendMessageW(menuWindow, 0x01E1 /* MN_GETHMENU */, 0, 0));
  pending.menu = false;
  // An index past the items closes the menu with Escape; the choice is used up either way.
  if (!menu || pending.menuIndex < 0 || pending.menuIndex >= GetMenuItemCount(menu)) {
    PostMessageW(menuWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    return;
  }
  // The arrow keys walk the items, passing over separators.
  int steps = 0;
  // Counts the non-separators up to and including the index, with the first Down landing on the
  // first item. For items Open, separator, Close and index 2 the count is 2, so two Downs pass
  // over the separator to Close before Enter.
  for (int i = 0; i <= pending.menuIndex; ++i) {
    MENUITEMINFOW info{sizeof info, MIIM_FTYPE};
    GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
    if (!(info.fType & MFT_SEPARATOR)) ++steps;
  }
  // Posted, not sent, so the menu's own loop handles the keys in order after this callback
  // returns.
  for (int i = 0; i < steps; ++i) PostMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageW(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
}

void AnswerDialog(Pending& pending) {
  HWND dialog = OwnWindowOfClass(L"#32770");
  // With no visible dialog of this thread yet, the answer stays pending for the next tick.
  if (!dialog) return;
  pending.dialog = false;
  const DialogAnswer& answer = pending.answer;
  switch (answer.kind) {
    case DialogAnswer::Kind::kCancel:
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    case DialogAnswer::Kind::kFile: {
      // The file name field of the open dialog (a combo box, or an edit).
      HWND name = GetDlgItem(dialog, 0x47C /* cmb13 */);
      // If neither field is found, OK is still pressed with whatever name the dialog holds.
      if (!name) name = GetDlgItem(dialog, 0x480 /* edt1 */);
      if (name) SendMessageW(name, WM_SETTEXT, 0, LPARAM(W(answer.path)));
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      return;
    }
    case DialogAnswer::Kind::kFont: {
      HWND face = GetDlgItem(dialog, 0x470 /* cmb1 */);
      HWND size = GetDlgItem(dialog, 0x472 /* cmb3 */);
      // CB_SELECTSTRING with -1 searches from the start. Selecting sends the dialog no
      // notification, so CBN_SELCHANGE is sent to it by hand; a face not in the list leaves the
      // field alone.
      if (face && SendMessageW(face, CB_SELECTSTRING, WPARAM(-1), LPARAM(W(answer.fontName))) != CB_ERR)
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELCHANGE), LPARAM(face));
      if (size) {
        const std::u16string points = platform::FromUtf8(std::to_string(answer.fontSize));
        // A size missing from the list, such as 13, is written into the field's text instead.
        if (SendMessageW(size, CB_SELECTSTRING, WPARAM(-1), LPARAM(W(points))) != CB_ERR)
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(0x472, CBN_SELCHANGE), LPARAM(size));
        else
          SetWindowTextW(size, W(points));
      }
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      return;
    }
  }
}

// Runs every 50 ms, delivered by whatever message loop the thread is in, the menu's and a dialog's
// included; both answers may go out in one tick.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  Pending& pending = State();
  if (pending.menu) AnswerMenu(pending);
  if (pending.dialog) AnswerDialog(pending);
  // The timer stops once nothing is pending.
  if (!pending.menu && !pending.dialog && pending.timer) {
    KillTimer(nullptr, pending.timer);
    pending.timer = 0;
  }
}

void Arm() {
  // A null window gives a thread timer whose new id SetTimer returns; while one runs, it is
  // reused.
  if (!State().timer) State().timer = SetTimer(nullptr, 0, 50, Tick);
}

// --- dump ----------------------------------------------------------------------

std::u16string ComboItem(HWND combo, int i) {
  // One more unit for the terminator; the resize then trims the string to the length the copy
  // reports.
  std::u16string text(size_t(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, u'\0');
  text.resize(size_t(SendMessageW(combo, CB_GETLBTEXT, i, LPARAM(text.data()))));
  return text;
}

std::u16string ListCell(HWND list, int row, int column) {
  // Texts longer than 1023 units come back cut; a negative length is taken as empty.
  wchar_t buffer[1024] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 1024;
  const int length = int(SendMessageW(list, LVM_GETITEMTEXTW, row, LPARAM(&item)));
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), size_t(std::max(length, 0)));
}

bool IsRichEdit(HWND window) { return IsClass(window, "RICHEDIT50W") || IsClass(window, "RichEdit20W"); }

// A rich-text view's paragraphs and format runs, as the headless view lists
// them: the control keeps a line end as one CR, the view counts CR LF as two.
// The formats are read character by character through the selection, which
// is put back afterwards.
void DumpRichEdit(HWND window, const std::string& own, std::vector<std::string>& lines) {
  GETTEXTLENGTHEX lengthOf{GTL_DEFAULT, 1200};
  const LONG length = LONG(SendMessageW(window, EM_GETTEXTLENGTHEX, WPARAM(&lengthOf), 0));
  // One more unit for the terminator; the count EM_GETTEXTEX returns trims the string afterwards.
  std::u16string text(size_t(std::max<LONG>(length, 0)) + 1, u'\0');
  GETTEXTEX get{};
  get.cb = DWORD(text.size() * sizeof(char16_t));
  get.flags = GT_DEFAULT;
  get.codepage = 1200;
  text.resize(size_t(SendMessageW(window, EM_GETTEXTEX, WPARAM(&get), LPARAM(text.data()))));

  int paragraph = 0;
  for (size_t start = 0; start < text.size(); ++paragraph) {
    // Paragraphs end at a single CR here, so "ab\rcd" gives lines "ab" and "cd", the same lines
    // the headless view gives for "ab\r\ncd".
    size_t end = text.find(u'\r', start);
    if (end == std::u16string::npos) end = text.size();
    lines.push_back(own + "[" + std::to_string(paragraph) + "] line=" + DumpText(text.substr(start, end - start)));
    start = end + 1;
  }

  struct Run {
    int start, length;
    COLORREF color;
    bool bold;
  };
  std::vector<Run> runs;
  CHARRANGE saved{};
  SendMessageW(window, EM_EXGETSEL, 0, LPARAM(&saved));
  int position = 0;
  // One character at a time: select it, read its colour and bold, and either extend the last run
  // or open a new one. Example: "ab\rc" in one format gives a single run at 0 of length 5, the CR
  // counting 2.
  for (LONG at = 0; at < LONG(text.size()); ++at) {
    CHARRANGE one{at, at + 1};
    SendMessageW(window, EM_EXSETSEL, 0, LPARAM(&one));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR | CFM_BOLD;
    SendMessageW(window, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&format));
    const bool bold = (format.dwEffects & CFE_BOLD) != 0;
    const int width = text[size_t(at)] == u'\r' ? 2 : 1;
    if (!runs.empty() && runs.back().color == format.crTextColor && runs.back().bold == bold)
      runs.back().length += width;
    else
      runs.push_back({position, width, format.crTextColor, bold});
    position += width;
  }
  // Puts back the selection read before the walk.
  SendMessageW(window, EM_EXSETSEL, 0, LPARAM(&saved));
  for (const Run& run : runs) {
    char format[64];
    std::snprintf(format, sizeof format, " color=0x%08X bold=%d", unsigned(run.color), run.bold ? 1 : 0);
    lines.push_back(own + ".run " + std::to_string(run.start) + " " + std::to_string(run.length) + format);
  }
}

void DumpWindow(HWND window, std::vector<std::string>& lines) {
  const std::u16string name = platform::win32::ControlName(window);
  // An unnamed window prints nothing, but its children are still walked below.
  if (!name.empty()) {
    const std::string own = platform::ToUtf8(name);
    std::ostringstream line;
    line << own << ' ';
    // visible comes from the window's own WS_VISIBLE bit, not from its parents as IsWindowVisible
    // would.
    const bool enabled = IsWindowEnabled(window), visible = Style(window) & WS_VISIBLE;
    std::string kind = "control", extra;
    std::vector<std::u16string> items;
    // The order of tests matters: a check box before other buttons, and a spin edit before other
    // edits.
    if (IsCheckBox(window)) {
      kind = "checkbox";
      extra = " checked=" + std::to_string(SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED);
    } else if (IsSpinEdit(window)) {
      kind = "spinedit";
    } else if (IsClass(window, "Edit")) {
      kind = (Style(window) & ES_MULTILINE) ? "memo" : "edit";
    } else if (IsClass(window, "Button")) {
      // An owner-drawn button with no caption is listed as a picture button.
      kind = (Style(window) & BS_TYPEMASK) == BS_OWNERDRAW && TextOf(window).empty() ? "picturebutton" : "button";
    } else if (IsClass(window, "Static")) {
      kind = "label";
    } else if (IsRichEdit(window)) {
      kind = "richedit";
    } else if (IsClass(window, "ComboBox")) {
      kind = "dropdown";
      extra = " index=" + std::to_string(SendMessageW(window, CB_GETCURSEL, 0, 0));
      for (int i = 0; i < int(SendMessageW(window, CB_GETCOUNT, 0, 0)); ++i) items.push_back(ComboItem(window, i));
    } else if (IsClass(window, WC_TABCONTROLA)) {
      kind = "pages";
      extra = " index=" + std::to_string(SendMessageW(window, TCM_GETCURSEL, 0, 0));
    } else if (IsClass(window, WC_LISTVIEWA)) {
      kind = "listview";
      extra = " selected=" + std::to_string(SendMessageW(window, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    } else if (IsPanel(window)) {
      const std::vector<HWND> radios = RadioButtons(window);
      if (!radios.empty()) {
        kind = "radiogroup";
        int index = -1;
        for (int i = 0; i < int(radios.size()); ++i) {
          // index ends at the last checked radio, or stays -1 if none is checked.
          if (SendMessageW(radios[i], BM_GETCHECK, 0, 0) == BST_CHECKED) index = i;
          items.push_back(TextOf(radios[i]));
        }
        extra = " index=" + std::to_string(index);
      } else {
        // A panel without radios is a page when it sits on a tab control, and a group box
        // otherwise.
        kind = IsClass(GetParent(window), WC_TABCONTROLA) ? "page" : "groupbox";
      }
    }
    line << kind << " enabled=" << enabled << " visible=" << visible << extra;
    if (kind == "spinedit")
      line << " value=" << DumpText(TextOf(window));
    else
      line << " text=" << DumpText(TextOf(window));
    lines.push_back(line.str());
    for (size_t i = 0; i < items.size(); ++i) lines.push_back(own + "[" + std::to_string(i) + "] item=" + DumpText(items[i]));
    if (kind == "richedit") DumpRichEdit(window, own, lines);
    if (kind == "listview") {
      HWND header = HWND(SendMessageW(window, LVM_GETHEADER, 0, 0));
      const int columns = header ? int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
      for (int c = 0; c < columns; ++c) {
        wchar_t caption[256] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = caption;
        column.cchTextMax = 256;
        SendMessageW(window, LVM_GETCOLUMNW, c, LPARAM(&column));
        lines.push_back(own + ".column[" + std::to_string(c) + "] width=" + std::to_string(column.cx) +
                        " caption=" + DumpText(reinterpret_cast<const char16_t*>(caption)));
      }
      for (int row = 0; row < int(SendMessageW(window, LVM_GETITEMCOUNT, 0, 0)); ++row) {
        const UINT state = UINT(SendMessageW(window, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
        // The state image index sits in bits 12 and up; 2 is the checked image, as Row sets it, so
        // such a row prints "1".
        lines.push_back(own + "[" + std::to_string(row) + "] checked=" + ((state >> 12) == 2 ? "1" : "0") +
                        " caption=" + DumpText(ListCell(window, row, 0)) + " path=" + DumpText(ListCell(window, row, 1)));
      }
    }
  }
  // Recursion covers the whole tree, depth first.
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) DumpWindow(child, lines);
}

}  // namespace

void Set(const std::string& form, const std::string& name, const std::string& value) {
  HWND control = Reach(form, name);
  if (IsCheckBox(control)) {
    if (value != "0" && value != "1") throw UiError("a check box is set to 0 or 1");
    // Only a box in the other state is clicked, so setting the current state does nothing.
    if ((SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) != (value == "1")) SendMessageW(control, BM_CLICK, 0, 0);
  } else if (IsSpinEdit(control)) {
    const std::int64_t number = Number(value);
    // Negative numbers are written as 0: "-5" sets "0".
    SendMessageW(control, WM_SETTEXT, 0, LPARAM(W(U16(std::to_string(number < 0 ? 0 : number)))));
  } else if (IsClass(control, "Edit")) {
    if (Style(control) & ES_READONLY) throw UiError(form + "." + name + " is read-only");
    SendMessageW(control, WM_SETTEXT, 0, LPARAM(W(U16(value))));
    // A one-line edit reports the change itself; a multi-line one does not for WM_SETTEXT.
    if (Style(control) & ES_MULTILINE) Command(control, EN_CHANGE);
  } else if (IsClass(control, "ComboBox")) {
    // The index is checked against the item count first; CB_SETCURSEL does not notify the parent,
    // so CBN_SELCHANGE follows by hand.
    SendMessageW(control, CB_SETCURSEL, Index(value, int(SendMessageW(control, CB_GETCOUNT, 0, 0))), 0);
    Command(control, CBN_SELCHANGE);
  } else if (IsClass(control, WC_TABCONTROLA)) {
    // TCM_SETCURSEL sends no TCN_SELCHANGE either, so Notify sends it.
    SendMessageW(control, TCM_SETCURSEL, Index(value, int(SendMessageW(control, TCM_GETITEMCOUNT, 0, 0))), 0);
    Notify(control, UINT(TCN_SELCHANGE));
  } else if (IsPanel(control) && !RadioButtons(control).empty()) {
    const std::vector<HWND> radios = RadioButtons(control);
    // BM_CLICK goes to the radio at that position in window order.
    SendMessageW(radios[Index(value, int(radios.size()))], BM_CLICK, 0, 0);
  } else {
    throw UiError(form + "." + name + " takes no value");
  }
}

void Click(const std::string& form, const std::string& name) {
  HWND control = Reach(form, name);
  if (IsClass(control, "Button"))
    SendMessageW(control, BM_CLICK, 0, 0);
  else if (IsClass(control, "Static"))
    Command(control, STN_CLICKED);
  else
    throw UiError(form + "." + name + " is not clicked");
}

void Key(const std::string& form, const std::string& name, const std::string& key) {
  HWND control = Reach(form, name);
  const unsigned code = VirtualKey(key);
  if (code == 0) throw UiError("unknown key " + key);
  // lParam 1 is a repeat count of 1.
  SendMessageW(control, WM_KEYDOWN, code, 1);
  // The key-down handler may destroy the control, so the release goes only to a window that still
  // exists; its lParam carries the previous-state and transition bits of a release.
  if (IsWindow(control)) SendMessageW(control, WM_KEYUP, code, LPARAM(0xC0000001));
}

void Row(const std::string& form, const std::string& name, int index, const std::string& action) {
  HWND control = Reach(form, name);
  if (!IsClass(control, WC_LISTVIEWA)) throw UiError(form + "." + name + " has no rows");
  if (index < 0 || index >= int(SendMessageW(control, LVM_GETITEMCOUNT, 0, 0))) throw UiError("no row " + std::to_string(index));
  LVITEMW state{};
  if (action == "check" || action == "uncheck") {
    state.stateMask = LVIS_STATEIMAGEMASK;
    // State image 2 is checked and 1 unchecked.
    state.state = INDEXTOSTATEIMAGEMASK(action == "check" ? 2 : 1);
  } else if (action == "select") {
    // Sets both the selected and the focused bits on that row.
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
  } else {
    throw UiError("a row is checked, unchecked or selected");
  }
  SendMessageW(control, LVM_SETITEMSTATE, index, LPARAM(&state));
}

void AnswerNextDialog(const DialogAnswer& answer) {
  State().dialog = true;
  State().answer = answer;
  // Starts the timer if none runs; Tick answers the dialog once it shows.
  Arm();
}

void ArmMenuChoice(int index) {
  State().menu = true;
  State().menuIndex = index;
  // Must run before the message that pops the menu up, because the menu's loop holds the thread
  // until Tick answers it.
  Arm();
}

void ChooseMenuItem(int index) {
  // By now Tick has cleared the flag if the menu showed. A flag still set means it never appeared,
  // so the choice is dropped and reported.
  if (State().menu) {
    State().menu = false;
    throw UiError("no menu was shown");
  }
}

std::vector<std::string> Dump(const std::string& form) {
  HWND window = FindForm(form);
  std::vector<std::string> lines;
  // The form's line is built here under the class name given; its children go through DumpWindow.
  lines.push_back(form + " form enabled=" + std::to_string(IsWindowEnabled(window) != 0) +
                  " visible=" + std::to_string((Style(window) & WS_VISIBLE) != 0) + " text=" + DumpText(TextOf(window)));
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) DumpWindow(child, lines);
  return lines;
}

void Shot(const std::string& form, const std::string& file) {
  HWND window = FindForm(form);
  if (!IsWindowVisible(window)) throw UiError(form + " is not shown");
  // Raising and repainting the window, then waiting 300 ms, gives it time to draw before
  // CaptureWindow reads it.
  SetForegroundWindow(window);
  BringWindowToTop(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Wait([] { return false; }, 300);  // let it paint
  SaveShot(CaptureWindow(window), file);
}

void RightClick(const std::string& form, const std::string& name) {
  HWND control = Reach(form, name);
  RECT client;
  GetClientRect(control, &client);
  // The middle in client coordinates: a 120 by 40 control is pressed at (60, 20).
  const LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
  SendMessageW(control, WM_RBUTTONDOWN, MK_RBUTTON, middle);
  // The release goes only to a control that survived the press.
  if (IsWindow(control)) SendMessageW(control, WM_RBUTTONUP, 0, middle);
}

std::string Counts() {
  using platform::win32::ObjectKind;
  const platform::win32::ObjectCounts counts = platform::win32::ProcessObjects();
  long gdi = 0, user = 0;
  std::string kinds;
  for (int i = 0; i < platform::win32::kObjectKinds; ++i) {
    const auto kind = ObjectKind(i);
    (platform::win32::IsGdiKind(kind) ? gdi : user) += counts[size_t(i)];
    kinds += std::string(" ") + platform::win32::ObjectKindName(kind) + "=" + std::to_string(counts[size_t(i)]);
  }
  return "gdi=" + std::to_string(gdi) + " user=" + std::to_string(user) + kinds;
}

}  // namespace orbuno::host::ui
#endif
