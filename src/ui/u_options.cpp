// The options window's design and its handlers; the dictionary list's
// operations are in u_options_dicts.cpp.
#include "ui/u_options.h"

#include <algorithm>

#include "platform/metrics.h"
#include "ui/resource_bitmap.h"

namespace orbuno {

namespace {

using platform::Rect;

// Converts the design's left, top, width and height into a rectangle's four edges; At(8, 8, 391,
// 285) gives {8, 8, 399, 293}.
Rect At(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// A one-line edit is as tall as a line of its font and its frame.
int EditHeight(const platform::Font& font) { return platform::TextHeight(font) + 8; }

// In the design the box is 69 pixels tall and the link's top is at 56.
constexpr int kDesignBoxHeight = 69;
constexpr int kDesignLinkTop = 56;
// 69 - 56 = 13 pixels from the link's top to the box's bottom; UpdateGroupHeight keeps this gap
// when the box's height changes.
constexpr int kLinkGapToBottom = kDesignBoxHeight - kDesignLinkTop;

}  // namespace

// Members are built in their declaration order, with window first, so each control's parent (the
// window, a page or the group box) already exists when the control is handed its pointer.
TOptionsForm::TOptionsForm()
    : window("TOptionsForm", platform::BorderStyle::kSingle, 407, 332),
      pcOptions(&window, "pcOptions"),
      tsAnswers(&pcOptions, "tsAnswers"),
      rgAskType(&tsAnswers, "rgAskType"),
      rgAnsType(&tsAnswers, "rgAnsType"),
      lblLeftClick(&tsAnswers, "lblLeftClick"),
      cmbLeftClick(&tsAnswers, "cmbLeftClick"),
      lblPauseTime(&tsAnswers, "lblPauseTime"),
      sePause(&tsAnswers, "sePause"),
      cbLogFile(&tsAnswers, "cbLogFile"),
      edLogFile(&tsAnswers, "edLogFile", false),
      btnLogDialog(&tsAnswers, "btnLogDialog"),
      tsContact(&pcOptions, "tsContact"),
      cbButtons(&tsContact, "cbButtons"),
      cbContactList(&tsContact, "cbContactList"),
      gbContactList(&tsContact, "gbContactList"),
      lblImageSize(&gbContactList, "lblImageSize"),
      cbImageSize(&gbContactList, "cbImageSize"),
      edContact(&gbContactList, "edContact", false),
      lblFont(&gbContactList, "lblFont"),
      btnFont(&gbContactList, "btnFont"),
      lblGetStandard(&gbContactList, "lblGetStandard"),
      tsDictionary(&pcOptions, "tsDictionary"),
      lvDicts(&tsDictionary, "lvDicts"),
      bbLoadDef(&tsDictionary, "bbLoadDef"),
      bbAdd(&tsDictionary, "bbAdd"),
      bbDelete(&tsDictionary, "bbDelete"),
      bbClear(&tsDictionary, "bbClear"),
      lblDictDesc(&tsDictionary, "lblDictDesc"),
      btnOk(&window, "btnOk", true),
      btnCancel(&window, "btnCancel") {
  window.SetText(u"OptionsForm");
  window.CenterOnScreen();

  pcOptions.SetBounds(At(8, 8, 391, 285));
  pcOptions.SetActivePageIndex(0);
  tsAnswers.SetText(u"Tab1");
  tsContact.SetText(u"Tab2");
  tsDictionary.SetText(u"Tab3");

  // Answers.
  rgAskType.SetBounds(At(3, 3, 377, 64));
  rgAskType.SetItems({u"AskType1", u"AskType2"});
  rgAnsType.SetBounds(At(3, 73, 377, 64));
  rgAnsType.SetItems({u"AnsType1", u"AnsType2"});
  rgAnsType.onClick = [this] { rgAnsTypeClick(); };
  lblLeftClick.SetBounds(At(3, 143, 0, 13));
  lblLeftClick.SetText(u"OnLeftClick");
  cmbLeftClick.SetBounds(At(80, 140, 145, 21));
  cmbLeftClick.SetItems({u"", u"", u""});  // the design's three empty items
  lblPauseTime.SetBounds(At(4, 184, 0, 13));
  lblPauseTime.SetText(u"PauseLabel");
  sePause.SetBounds(At(80, 181, 57, 22));
  // The spin edit accepts any value from zero up to the largest 32-bit signed int.
  sePause.SetRange(0, 2147483647);
  cbLogFile.SetBounds(At(3, 209, 349, 16));
  cbLogFile.SetText(u"LogFileLabel");
  cbLogFile.onClick = [this] { cbLogFileClick(); };
  edLogFile.SetBounds(At(3, 231, 346, 21));
  btnLogDialog.SetBounds(At(355, 229, 25, 25));
  btnLogDialog.SetText(u"...");
  btnLogDialog.onClick = [this] { btnLogDialogClick(); };

  // Contact.
  cbButtons.SetBounds(At(3, 3, 377, 17));
  cbButtons.SetText(u"BtnsLabel");
  cbContactList.SetBounds(At(3, 26, 377, 17));
  cbContactList.SetText(u"ShowContact");
  cbContactList.onClick = [this] { cbContactListClick(); };
  gbContactList.SetBounds(At(3, 49, 377, kDesignBoxHeight));
  lblImageSize.SetBounds(At(5, 10, 0, 13));
  lblImageSize.SetText(u"ImageSizeLabel");
  cbImageSize.SetBounds(At(5, 29, 110, 21));
  cbImageSize.SetItems({u"20*20", u"30*30", u"40*40", u"80*80"});
  // The edit's height comes from its font rather than from the design: a 13-pixel line gives 13 +
  // 8 = 21.
  edContact.SetBounds(At(151, 29, 189, EditHeight(edContact.GetFont())));
  lblFont.SetAlignment(platform::Alignment::kRight);
  // A rectangle of zero width at x 371, right-aligned, so the label's text ends where btnFont ends
  // (346 + 25 = 371).
  lblFont.SetBounds({371, 10, 371, 23});
  lblFont.SetText(u"Font:");
  btnFont.SetBounds(At(346, 27, 25, 25));
  btnFont.SetText(u"F");
  btnFont.SetFont({.name = u"Bookman Old Style", .size = 10, .color = platform::kMaroon, .style = platform::kFontBold});
  btnFont.onClick = [this] { btnFontClick(); };
  lblGetStandard.SetAlignment(platform::Alignment::kRight);
  lblGetStandard.SetHandCursor(true);
  // Like lblFont, it is right-aligned on x 371; its 56..69 span puts its bottom on the design
  // box's 69-pixel height.
  lblGetStandard.SetBounds({371, kDesignLinkTop, 371, kDesignLinkTop + 13});
  lblGetStandard.SetFont({.name = u"Tahoma", .size = 8, .color = platform::kBlue, .style = platform::kFontUnderline});
  lblGetStandard.SetText(u"DefaultFont");
  lblGetStandard.onClick = [this] { lblGetStandardClick(); };

  // Dictionaries.
  lvDicts.SetBounds(At(3, 3, 346, 182));
  lvDicts.SetColumns({{u"Dict", 100}, {u"DictPath", 200}});
  lvDicts.onKeyUp = [this](unsigned key) { OnKeyDelete(key); };
  bbLoadDef.SetBounds(At(355, 3, 25, 25));
  bbLoadDef.onClick = [this] { bbLoadDefClick(); };
  bbAdd.SetBounds(At(355, 33, 25, 25));
  bbAdd.onClick = [this] { DiagAddNew(); };
  bbDelete.SetBounds(At(355, 64, 25, 25));
  bbDelete.onClick = [this] { DelCurItem(); };
  bbClear.SetBounds(At(355, 95, 25, 25));
  bbClear.onClick = [this] { ClearList(); };
  lblDictDesc.SetWordWrap(true);
  lblDictDesc.SetBounds(At(4, 199, 376, 55));
  lblDictDesc.SetColor(platform::kWindowBackground);
  lblDictDesc.SetFont({.name = u"Tahoma", .size = 8, .color = platform::kGray});
  lblDictDesc.SetText(u"DictDesc");

  btnOk.SetBounds(At(56, 299, 75, 25));
  btnOk.SetText(u"OK");
  btnOk.onClick = [this] { btnOkClick(); };
  btnCancel.SetBounds(At(264, 299, 75, 25));
  btnCancel.SetText(u"Cancel");
  btnCancel.SetCancel(true);
  btnCancel.onClick = [this] { btnCancelClick(); };
}

// Only raises OnApply and does not hide the window itself; with no handler wired, OK does nothing.
void TOptionsForm::btnOkClick() {
  if (OnApply) OnApply();
}

// Hides without raising OnApply, so the settings shown are not handed on.
void TOptionsForm::btnCancelClick() { window.Hide(); }

void TOptionsForm::rgAnsTypeClick() {
  // Only item 0 enables the left-click choice; any other index, including none selected, disables
  // it and its label.
  const bool fading = rgAnsType.ItemIndex() == 0;
  cmbLeftClick.SetEnabled(fading);
  lblLeftClick.SetEnabled(fading);
}

void TOptionsForm::cbLogFileClick() {
  // The path edit and its browse button follow the check box together.
  edLogFile.SetEnabled(cbLogFile.Checked());
  btnLogDialog.SetEnabled(cbLogFile.Checked());
}

void TOptionsForm::btnLogDialogClick() {
  // A cancelled dialog leaves the path in the edit as it was.
  if (odLogFile.Execute(window.Handle())) edLogFile.SetText(odLogFile.fileName);
}

void TOptionsForm::cbContactListClick() {
  const bool shown = cbContactList.Checked();
  // The group box and every control inside it are enabled or disabled together with the check box.
  for (platform::Control* control : std::initializer_list<platform::Control*>{
           &lblImageSize, &cbImageSize, &edContact, &btnFont, &lblFont, &gbContactList, &lblGetStandard})
    control->SetEnabled(shown);
}

// Example: a 13-pixel font makes the edit 21 tall, so btnFont (25 tall, bottom 52) is the taller;
// height = 52 + 13 + 6 = 71, and the link's top becomes 71 - 13 = 58.
void TOptionsForm::UpdateGroupHeight() {
  // The edit follows its font.
  const Rect& edit = edContact.Bounds();
  edContact.SetBounds({edit.left, edit.top, edit.right, edit.top + EditHeight(edContact.GetFont())});
  // The two are compared by height, and the chosen control's bottom edge sets where the box ends.
  const platform::Control& taller =
      btnFont.Bounds().Height() > edContact.Bounds().Height() ? static_cast<platform::Control&>(btnFont) : edContact;
  const Rect& box = gbContactList.Bounds();
  const int height = taller.Bounds().bottom + lblGetStandard.Bounds().Height() + 6;
  gbContactList.SetBounds({box.left, box.top, box.right, box.top + height});
  // The link keeps to the box's bottom edge.
  const Rect& link = lblGetStandard.Bounds();
  const int linkTop = height - kLinkGapToBottom;
  lblGetStandard.SetBounds({link.left, linkTop, link.right, linkTop + link.Height()});
}

// The dialog opens on the edit's current font; if it is cancelled, the font and the layout stay as
// they are.
void TOptionsForm::btnFontClick() {
  fdContact.font = edContact.GetFont();
  if (!fdContact.Execute(window.Handle())) return;
  edContact.SetFont(fdContact.font);
  // The layout is redone after the new font is set, because the edit's height, and so the box's
  // height, follows the font.
  UpdateGroupHeight();
  window.BringToFront();
}

void TOptionsForm::lblGetStandardClick() {
  // The font starts default-constructed and OnStandardFont fills it; with no handler wired, the
  // edit gets that default font as it stands.
  platform::Font font;
  if (OnStandardFont) OnStandardFont(font);
  edContact.SetFont(font);
  UpdateGroupHeight();
}

// The width that shows the widest item whole: the widest text plus the drop-down button plus 9
// pixels, so an item 60 wide next to a 17-pixel button gives 86.
int TOptionsForm::ComboWidth(const platform::ComboBox& list) {
  int widest = 0;
  for (const std::u16string& item : list.Items())
    widest = std::max(widest, platform::TextWidth(list.GetFont(), item));
  return widest + platform::DropDownButtonWidth() + 9;
}

}  // namespace orbuno
