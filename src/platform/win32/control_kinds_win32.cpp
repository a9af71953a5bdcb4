/*
 * Keeps the extra native parts of the richer control kinds in step with their controls, and turns
 * their windows' notices back into user actions. CreateKindExtras adds per-kind helpers once the
 * main window exists. ReflectKind pushes one changed property into the window and reports whether
 * the caller has anything left to do. PlaceKind follows each move, and KindCommand, KindNotify and
 * KindMessage turn WM_COMMAND, WM_NOTIFY and raw messages into the control's User* calls. All of
 * them share the KindExtras record: the spin arrows, the tooltip and a group's radio buttons.
 */
#include "platform/win32/control_kinds.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "platform/controls_choice.h"
#include "platform/controls_list.h"
#include "platform/controls_pages.h"
#include "platform/controls_picture.h"
#include "platform/text.h"
#include "platform/win32/objects_win32.h"
#include "platform/win32/win32.h"

namespace orbuno::platform::win32 {

namespace {

constexpr int kFrameCaptionHeight = 14;  // the caption row of a framed group

// Finds the sheet's position in its owner's page list by pointer; the parent is taken to be a
// PageControl. A sheet that is not in the list gives the page count, because find returns end.
int IndexAmongPages(const Control& sheet) {
  const auto* owner = static_cast<const PageControl*>(sheet.Parent());
  const std::vector<TabSheet*> pages = owner->Pages();
  return int(std::find(pages.begin(), pages.end(), &sheet) - pages.begin());
}

// Rebuilds every tab rather than patching them. All items are dropped, one tab is inserted per
// sheet in page order, and the active page index becomes the current tab. Tab indices therefore
// equal page indices, which IndexAmongPages and KindNotify rely on.
void SyncTabs(PageControl& pages, HWND window) {
  SendMessageW(window, TCM_DELETEALLITEMS, 0, 0);
  int index = 0;
  for (TabSheet* sheet : pages.Pages()) {
    // Held in a local so that the pointer from Wide points into storage that lives through the
    // insert message.
    std::u16string caption = sheet->Text();
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    // TCITEMW's text field is non-const; the tab control only reads it for an insert.
    item.pszText = const_cast<wchar_t*>(Wide(caption));
    SendMessageW(window, TCM_INSERTITEMW, index++, LPARAM(&item));
  }
  SendMessageW(window, TCM_SETCURSEL, pages.ActivePageIndex(), 0);
}

// Stacks the radio buttons in equal rows below the caption row, 8 pixels in from each side.
// Example: a group 100 high with 3 radios has 100 - 14 - 4 = 82 pixels and rows of 27, at y 14, 41
// and 68. Each button is at least 16 high, so rows smaller than that overlap.
void PlaceRadios(const Control& group, const KindExtras& extras) {
  const Rect& bounds = group.Bounds();
  const int count = int(extras.radios.size());
  // Also keeps the division by count below from seeing zero.
  if (count == 0) return;
  const int top = kFrameCaptionHeight, height = bounds.Height() - top - 4;
  const int row = height / count;
  for (int i = 0; i < count; ++i)
    MoveWindow(extras.radios[i], 8, top + i * row, bounds.Width() - 16, std::max(row, 16), TRUE);
}

// Destroys all radio buttons and makes them again from the items, as children of the group window,
// with the group's font and enabled state. It then lays them out and checks the one at ItemIndex;
// -1 or an index out of range leaves all unchecked. BS_RADIOBUTTON is not the auto style, so the
// system never checks a button itself. Only the first button gets WS_GROUP, which starts one
// keyboard group.
void SyncRadios(RadioGroup& group, HWND window, KindExtras& extras) {
  for (HWND radio : extras.radios) DestroyCountedWindow(radio);
  extras.radios.clear();
  // The font is read from the group window, so a new font must reach the group first; ReflectNow
  // sends WM_SETFONT before it calls ReflectOwn for kFont.
  const HFONT font = HFONT(SendMessageW(window, WM_GETFONT, 0, 0));
  for (int i = 0; i < group.Count(); ++i) {
    // Zero size here; PlaceRadios below gives the real rows.
    HWND radio = NewWindow(0, L"BUTTON", Wide(group.Items()[i]),
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON | (i == 0 ? WS_GROUP : 0), 0, 0, 0, 0,
                           window);
    SendMessageW(radio, WM_SETFONT, WPARAM(font), TRUE);
    EnableWindow(radio, group.Enabled());
    extras.radios.push_back(radio);
  }
  PlaceRadios(group, extras);
  // Checks are set after all buttons exist, so the index matches the item order.
  for (int i = 0; i < int(extras.radios.size()); ++i)
    SendMessageW(extras.radios[i], BM_SETCHECK, i == group.ItemIndex() ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Refills the list from the items in order and selects ItemIndex; CB_SETCURSEL with -1 clears the
// selection.
void SyncComboItems(ComboBox& list, HWND window) {
  SendMessageW(window, CB_RESETCONTENT, 0, 0);
  for (const std::u16string& item : list.Items()) SendMessageW(window, CB_ADDSTRING, 0, LPARAM(Wide(item)));
  SendMessageW(window, CB_SETCURSEL, WPARAM(list.ItemIndex()), 0);
}

// Columns the header already has are updated in place and the rest are appended, comparing each
// index with the header's item count.
void SyncColumns(ListView& list, HWND window) {
  HWND header = HWND(SendMessageW(window, LVM_GETHEADER, 0, 0));
  // With no header the count is 0, so every column is inserted.
  const int present = header ? int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; i < int(list.Columns().size()); ++i) {
    const ListColumn& column = list.Columns()[i];
    LVCOLUMNW item{};
    item.mask = LVCF_TEXT | LVCF_WIDTH;
    item.pszText = const_cast<wchar_t*>(Wide(column.caption));
    item.cx = column.width;
    SendMessageW(window, i < present ? LVM_SETCOLUMNW : LVM_INSERTCOLUMNW, i, LPARAM(&item));
  }
}

// First clears selection and focus on all items (index -1 means every item). Then, when Selected
// is not negative, it selects and focuses that one row.
void SyncSelection(ListView& list, HWND window) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = 0;
  SendMessageW(window, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&state));
  if (list.Selected() < 0) return;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(window, LVM_SETITEMSTATE, WPARAM(list.Selected()), LPARAM(&state));
}

// Rebuilds all rows. The first cell becomes the item text, later cells become sub-item texts, and
// the checked flag becomes the state image: 1 is unchecked and 2 is checked, using the checkbox
// style set in CreateKindExtras. The selection is applied again last, because deleting all items
// drops it.
void SyncRows(ListView& list, HWND window) {
  SendMessageW(window, LVM_DELETEALLITEMS, 0, 0);
  for (int row = 0; row < list.RowCount(); ++row) {
    const ListRow& data = list.Rows()[row];
    // A row with no cells uses this default-constructed string as its caption.
    static const std::u16string kNone;
    const std::u16string& caption = data.cells.empty() ? kNone : data.cells[0];
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<wchar_t*>(Wide(caption));
    // Rows are inserted in order, so iItem equal to row appends each one at its own index.
    SendMessageW(window, LVM_INSERTITEMW, 0, LPARAM(&item));
    for (int cell = 1; cell < int(data.cells.size()); ++cell) {
      LVITEMW sub{};
      sub.iSubItem = cell;
      sub.pszText = const_cast<wchar_t*>(Wide(data.cells[cell]));
      // The row index goes in wParam; iSubItem picks the column.
      SendMessageW(window, LVM_SETITEMTEXTW, row, LPARAM(&sub));
    }
    LVITEMW check{};
    check.stateMask = LVIS_STATEIMAGEMASK;
    // INDEXTOSTATEIMAGEMASK puts the index in bits 12 to 15, which KindNotify reads back with a
    // shift of 12.
    check.state = INDEXTOSTATEIMAGEMASK(data.checked ? 2 : 1);
    SendMessageW(window, LVM_SETITEMSTATE, row, LPARAM(&check));
  }
  SyncSelection(list, window);
}

// Makes the tooltip on the first non-empty hint and then updates its text on every hint change;
// once made it stays, and an empty hint only empties its text. It is a topmost popup owned by the
// root window. The tool is keyed by the control's HWND with TTF_SUBCLASS, so the tooltip watches
// the mouse itself. The update must name the same hwnd and uId pair as the add.
void SyncToolTip(const Control& control, HWND window, KindExtras& extras) {
  // No hint and no tooltip yet: nothing to do.
  if (control.Hint().empty() && !extras.toolTip) return;
  if (!extras.toolTip) {
    extras.toolTip = NewWindow(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetAncestor(window, GA_ROOT));
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(window);
    tool.uId = UINT_PTR(window);
    // Placeholder only; the update below sets the real hint.
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(extras.toolTip, TTM_ADDTOOLW, 0, LPARAM(&tool));
  }
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = GetParent(window);
  tool.uId = UINT_PTR(window);
  tool.lpszText = const_cast<wchar_t*>(Wide(control.Hint()));
  SendMessageW(extras.toolTip, TTM_UPDATETIPTEXTW, 0, LPARAM(&tool));
}

// Maps alignment and word wrap to static styles. Only left alignment honours WordWrap, choosing
// SS_LEFT or SS_LEFTNOWORDWRAP. SS_NOTIFY is always added so clicks arrive as STN_CLICKED in
// KindCommand. ChildPeer::KindOf makes the same choice at creation, and both must agree.
DWORD LabelStyle(const Label& label) {
  DWORD style = SS_NOTIFY;
  switch (label.GetAlignment()) {
    case Alignment::kRight:
      style |= SS_RIGHT;
      break;
    case Alignment::kCenter:
      style |= SS_CENTER;
      break;
    case Alignment::kLeft:
      style |= label.WordWrap() ? SS_LEFT : SS_LEFTNOWORDWRAP;
      break;
  }
  return style;
}

// Paints a panel window. It fills the client area with the control's colour. For group boxes and
// radio groups it then draws an etched frame starting 6 pixels below the top, and the caption,
// padded by one space on each side, at x 6.
void PaintPanel(const Control& control, HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  const Color color = control.GetColor();
  // A colour with the top bit set carries a system colour index in its low byte and uses the
  // shared system brush, which is never deleted. Any other colour gets a new solid brush that is
  // deleted right after the fill.
  HBRUSH brush = (color & 0x80000000u) ? GetSysColorBrush(int(color & 0xFF)) : NewGdi(CreateSolidBrush(COLORREF(color)));
  FillRect(dc, &client, brush);
  if (!(color & 0x80000000u)) DeleteGdi(brush);
  const bool framed = control.Kind() == ControlKind::kGroupBox || control.Kind() == ControlKind::kRadioGroup;
  if (framed) {
    RECT frame = client;
    // The frame starts lower so that the caption's text sits across its top line.
    frame.top += 6;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!control.Text().empty()) {
      const HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(window, WM_GETFONT, 0, 0)));
      // The caption's background is the button face, so the text covers the frame line behind it.
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(control.Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      const std::u16string caption = u" " + control.Text() + u" ";
      TextOutW(dc, 6, 0, Wide(caption), int(caption.size()));
      SelectObject(dc, old);
    }
  }
  EndPaint(window, &paint);
}

}  // namespace

// Runs once the control's window exists. A spin edit gets an up-down as a child of the edit's
// parent, bound to the edit as its buddy; with UDS_SETBUDDYINT the arrows write the number into
// the edit. Its range comes from MinValue and MaxValue. A list view gets checkboxes and full-row
// selection, which SyncRows and KindNotify depend on.
void CreateKindExtras(Control& control, HWND window, KindExtras& extras) {
  switch (control.Kind()) {
    case ControlKind::kSpinEdit: {
      auto& spin = static_cast<SpinEdit&>(control);
      extras.upDown = NewWindow(0, UPDOWN_CLASSW, nullptr,
                                WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_NOTHOUSANDS,
                                0, 0, 0, 0, GetParent(window));
      SendMessageW(extras.upDown, UDM_SETBUDDY, WPARAM(window), 0);
      // The low end of the range goes in wParam and the high end in lParam.
      SendMessageW(extras.upDown, UDM_SETRANGE32, WPARAM(spin.MinValue()), LPARAM(spin.MaxValue()));
      break;
    }
    case ControlKind::kListView:
      SendMessageW(window, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                   LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
      break;
    default:
      break;
  }
}

// Destroys the up-down and the tooltip, then resets every field. The radio buttons are children of
// the group window and are only dropped from the list here.
void DestroyKindExtras(KindExtras& extras) {
  if (extras.upDown) DestroyCountedWindow(extras.upDown);
  if (extras.toolTip) DestroyCountedWindow(extras.toolTip);
  extras = {};
}

// Returns true when the property is fully handled for the kind, so ChildPeer::ReflectOwn does
// nothing more. False lets ReflectOwn go on with edit layout and checkbox checks. A hint is
// handled for every kind. Some branches act and still return false: kFont and kEnabled for radio
// groups, kEnabled and kVisible for spin edits, and kColor for list views.
bool ReflectKind(Control& control, HWND window, KindExtras& extras, Property what) {
  if (what == Property::kHint) {
    SyncToolTip(control, window, extras);
    return true;
  }
  switch (control.Kind()) {
    case ControlKind::kPageControl:
      if (what == Property::kItems || what == Property::kSelection) {
        SyncTabs(static_cast<PageControl&>(control), window);
        return true;
      }
      break;
    case ControlKind::kTabSheet:
      if (what == Property::kText) {
        // The sheet's window sits on the tab control, so its parent is the control whose tab text
        // is set.
        HWND tabs = GetParent(window);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(Wide(control.Text()));
        SendMessageW(tabs, TCM_SETITEMW, IndexAmongPages(control), LPARAM(&item));
        return true;
      }
      break;
    case ControlKind::kRadioGroup:
      if (what == Property::kItems || what == Property::kFont) {
        SyncRadios(static_cast<RadioGroup&>(control), window, extras);
        // kFont rebuilds the buttons so they take the group's new font, but reports false.
        return what == Property::kItems;
      }
      if (what == Property::kSelection) {
        const int index = static_cast<RadioGroup&>(control).ItemIndex();
        for (int i = 0; i < int(extras.radios.size()); ++i)
          SendMessageW(extras.radios[i], BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
        return true;
      }
      if (what == Property::kEnabled) {
        for (HWND radio : extras.radios) EnableWindow(radio, control.Enabled());
        return false;
      }
      if (what == Property::kText) {
        // Repaints so PaintPanel draws the new caption.
        InvalidateRect(window, nullptr, TRUE);
        return true;
      }
      break;
    case ControlKind::kGroupBox:
      if (what == Property::kText) {
        InvalidateRect(window, nullptr, TRUE);
        return true;
      }
      break;
    case ControlKind::kComboBox:
      if (what == Property::kItems) {
        SyncComboItems(static_cast<ComboBox&>(control), window);
        return true;
      }
      if (what == Property::kSelection) {
        SendMessageW(window, CB_SETCURSEL, WPARAM(static_cast<ComboBox&>(control).ItemIndex()), 0);
        return true;
      }
      if (what == Property::kText) return true;  // the selection shows it
      break;
    case ControlKind::kSpinEdit:
      if (what == Property::kRange && extras.upDown) {
        const auto& spin = static_cast<SpinEdit&>(control);
        SendMessageW(extras.upDown, UDM_SETRANGE32, WPARAM(spin.MinValue()), LPARAM(spin.MaxValue()));
        return true;
      }
      if (what == Property::kEnabled && extras.upDown) EnableWindow(extras.upDown, control.Enabled());
      // SW_SHOWNA shows the arrows without activating them.
      if (what == Property::kVisible && extras.upDown) ShowWindow(extras.upDown, control.Visible() ? SW_SHOWNA : SW_HIDE);
      break;
    case ControlKind::kListView: {
      auto& list = static_cast<ListView&>(control);
      if (what == Property::kColumns) SyncColumns(list, window);
      else if (what == Property::kRows) SyncRows(list, window);
      else if (what == Property::kSelection) SyncSelection(list, window);
      else if (what == Property::kColor) SendMessageW(window, LVM_SETBKCOLOR, 0, LPARAM(control.GetColor() & 0x80000000u ? GetSysColor(int(control.GetColor() & 0xFF)) : control.GetColor()));
      else break;
      // Reached only for the four handled properties; any other property takes the else branch and
      // returns false.
      return what != Property::kColor;
    }
    case ControlKind::kPictureButton:
      if (what == Property::kPicture) {
        InvalidateRect(window, nullptr, TRUE);
        return true;
      }
      break;
    case ControlKind::kLabel:
      if (what == Property::kLayout) {
        // Clears the static type bits and SS_NOTIFY before adding the new style, so an earlier
        // alignment does not remain. The repaint below makes the change show.
        const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE) & ~LONG_PTR(SS_TYPEMASK | SS_NOTIFY);
        SetWindowLongPtrW(window, GWL_STYLE, style | LabelStyle(static_cast<Label&>(control)));
        InvalidateRect(window, nullptr, TRUE);
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

// Runs after the main window has been moved to the control's bounds.
void PlaceKind(Control& control, HWND window, KindExtras& extras) {
  if (control.Kind() == ControlKind::kSpinEdit && extras.upDown) {
    SendMessageW(extras.upDown, UDM_SETBUDDY, WPARAM(window), 0);  // aligns the arrows again
  } else if (control.Kind() == ControlKind::kRadioGroup) {
    PlaceRadios(control, extras);
  } else if (control.Kind() == ControlKind::kComboBox) {
    // The window's height includes the dropped-down list.
    const Rect& bounds = control.Bounds();
    MoveWindow(window, bounds.left, bounds.top, bounds.Width(), bounds.Height() + 160, TRUE);
  }
}

// Turns a notification code into the control's User* call. The sender is the control's window or,
// for a radio group, one of its buttons, passed as from. A radio button's position in
// extras.radios is the item index.
void KindCommand(Control& control, HWND window, const KindExtras& extras, HWND from, WORD code) {
  switch (control.Kind()) {
    case ControlKind::kRadioGroup: {
      const auto found = std::find(extras.radios.begin(), extras.radios.end(), from);
      if (code == BN_CLICKED && found != extras.radios.end())
        static_cast<RadioGroup&>(control).UserSelect(int(found - extras.radios.begin()));
      // A refused choice leaves the buttons as the state says.
      break;
    }
    case ControlKind::kComboBox:
      if (code == CBN_SELCHANGE)
        static_cast<ComboBox&>(control).UserSelect(int(SendMessageW(window, CB_GETCURSEL, 0, 0)));
      break;
    case ControlKind::kSpinEdit:
      if (code == EN_CHANGE) {
        // Keeps only the digits of the text and caps the value at 2^40 (1099511627776) after each
        // digit, so the product cannot overflow. Example: "1a2" gives 12. Empty text makes no
        // call, so clearing the edit leaves the value as it was.
        const std::u16string text = WindowText(window);
        std::int64_t value = 0;
        for (char16_t c : text) {
          if (c < u'0' || c > u'9') continue;
          value = std::min<std::int64_t>(value * 10 + (c - u'0'), std::int64_t(1) << 40);
        }
        if (!text.empty()) static_cast<SpinEdit&>(control).UserSetValue(value);
      }
      break;
    case ControlKind::kLabel:
      if (code == STN_CLICKED) control.UserClick();
      break;
    case ControlKind::kPictureButton:
      if (code == BN_CLICKED) control.UserClick();
      break;
    default:
      break;
  }
}

// Handles WM_NOTIFY from tab and list controls. For a tab change, the current tab index is the
// page index, because SyncTabs builds one tab per page in order.
void KindNotify(Control& control, HWND window, const NMHDR& notice) {
  if (control.Kind() == ControlKind::kPageControl && notice.code == UINT(TCN_SELCHANGE)) {
    static_cast<PageControl&>(control).UserSelectPage(int(SendMessageW(window, TCM_GETCURSEL, 0, 0)));
    return;
  }
  if (control.Kind() == ControlKind::kListView && notice.code == UINT(LVN_ITEMCHANGED)) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(notice);
    // Only state changes of a real item matter; an item of -1 stands for all items.
    if (!(change.uChanged & LVIF_STATE) || change.iItem < 0) return;
    auto& list = static_cast<ListView&>(control);
    // XOR leaves the bits that changed.
    const UINT changed = change.uNewState ^ change.uOldState;
    if (changed & LVIS_STATEIMAGEMASK) {
      // The state image index is in bits 12 to 15, where 2 is checked, as SyncRows sets them.
      // Example: 0x2000 shifted right by 12 is 2, so checked.
      const bool checked = ((change.uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2;
      // Skips rows beyond the model and checks the model already has.
      if (change.iItem < list.RowCount() && list.RowChecked(change.iItem) != checked)
        list.UserCheckRow(change.iItem, checked);
      // A check change returns before the selection is looked at, even when both changed in one
      // notice.
      return;
    }
    if (changed & LVIS_SELECTED) {
      if (change.uNewState & LVIS_SELECTED)
        list.UserSelectRow(change.iItem);
      else if (list.Selected() == change.iItem)
        list.UserSelectRow(-1);
    }
  }
}

// Gives kind-specific answers to raw messages. True means result holds the answer and default
// handling is skipped.
bool KindMessage(Control& control, HWND window, const KindExtras& extras, UINT message, WPARAM wParam,
                 LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_PAINT:
      if (control.Kind() == ControlKind::kTabSheet || control.Kind() == ControlKind::kGroupBox ||
          control.Kind() == ControlKind::kRadioGroup) {
        PaintPanel(control, window);
        result = 0;
        return true;
      }
      break;
    case WM_ERASEBKGND:
      if (control.Kind() == ControlKind::kTabSheet || control.Kind() == ControlKind::kGroupBox ||
          control.Kind() == ControlKind::kRadioGroup) {
        // Reports the background as erased; PaintPanel fills the whole client area anyway.
        result = 1;
        return true;
      }
      break;
    case WM_SETCURSOR:
      if (control.Kind() == ControlKind::kLabel && static_cast<Label&>(control).HandCursor()) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        result = TRUE;
        return true;
      }
      break;
    case WM_KEYUP:
      if (control.Kind() == ControlKind::kListView) {
        // wParam carries the virtual key code.
        static_cast<ListView&>(control).UserKeyUp(unsigned(wParam));
        result = 0;
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

// Draws a push-button frame and then the picture, centred and alpha-blended, moved 1 pixel right
// and down while pushed. The RGBA pixels are copied into a top-down 32-bit DIB as premultiplied
// BGRA. When the button is disabled, each pixel is first turned grey and lightened.
void DrawPictureButton(const Control& control, const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT rect = item.rcItem;
  const bool pushed = item.itemState & ODS_SELECTED;
  DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  const Bitmap& picture = static_cast<const PictureButton&>(control).Picture();
  // An empty picture leaves only the frame.
  if (picture.width <= 0 || picture.height <= 0) return;
  // Premultiplied BGRA for AlphaBlend.
  BITMAPINFO info{};
  // The negative height makes the DIB top-down, so its rows follow the RGBA order.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), picture.width, -picture.height, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = NewGdi(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) return;
  auto* out = static_cast<std::uint8_t*>(bits);
  const bool disabled = item.itemState & ODS_DISABLED;
  // Stops at the last whole pixel of rgba.
  for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    const unsigned alpha = picture.rgba[i + 3];
    std::uint8_t r = picture.rgba[i], g = picture.rgba[i + 1], b = picture.rgba[i + 2];
    // The grey uses the weights 30/59/11, is halved and then raised by 100, so it falls in
    // 100..227. Example: white gives 255 / 2 = 127, plus 100, which is 227.
    if (disabled) r = g = b = std::uint8_t((r * 30 + g * 59 + b * 11) / 100 / 2 + 100);
    // Premultiplies by alpha, as AC_SRC_ALPHA expects. Example: blue 200 with alpha 128 gives 200
    // * 128 / 255 = 100.
    out[i] = std::uint8_t(b * alpha / 255);
    out[i + 1] = std::uint8_t(g * alpha / 255);
    out[i + 2] = std::uint8_t(r * alpha / 255);
    out[i + 3] = std::uint8_t(alpha);
  }
  HDC memory = NewGdi(CreateCompatibleDC(dc));
  const HGDIOBJ old = SelectObject(memory, bitmap);
  // Example: a picture 16 wide in a button 75 wide starts (75 - 16) / 2 = 29 pixels in.
  const int x = rect.left + (rect.right - rect.left - picture.width) / 2 + (pushed ? 1 : 0);
  const int y = rect.top + (rect.bottom - rect.top - picture.height) / 2 + (pushed ? 1 : 0);
  // A constant alpha of 255 leaves the per-pixel alpha in charge.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dc, x, y, picture.width, picture.height, memory, 0, 0, picture.width, picture.height, blend);
  SelectObject(memory, old);
  DeleteGdi(memory);
  DeleteGdi(bitmap);
}

}  // namespace orbuno::platform::win32
