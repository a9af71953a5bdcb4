// The options window: every setting of the plug-in, on three pages. It knows
// nothing of the plug-in object; the plug-in wires its four events and gives
// it the dictionary folder each time it shows the window.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/controls_choice.h"
#include "platform/controls_list.h"
#include "platform/controls_pages.h"
#include "platform/controls_picture.h"
#include "platform/dialogs.h"

namespace orbuno {

class TOptionsForm {
 public:
  TOptionsForm();

  // Events.
  std::function<bool(const std::u16string& path)> OnCheckDict;          // is the dictionary usable
  std::function<std::u16string(const std::u16string& path)> OnDictCaption;  // a row's caption
  std::function<void()> OnApply;                                        // OK pressed
  std::function<void(platform::Font& font)> OnStandardFont;             // the host's default font

  // The dictionary folder, with its trailing delimiter.
  std::u16string FDictDir;
  // The files of the folder the last scan refused (and reported).
  std::set<std::u16string> FRejectedDicts;

  // Handlers.
  void btnOkClick();
  void btnCancelClick();
  void rgAnsTypeClick();
  void cbLogFileClick();
  void btnLogDialogClick();
  void cbContactListClick();
  void btnFontClick();
  void lblGetStandardClick();
  void bbLoadDefClick();
  void DiagAddNew();
  void DelCurItem();
  void ClearList();
  void OnKeyDelete(unsigned virtualKey);

  // Operations.
  void ScanDefaultDir();
  void AddItem(const std::u16string& path);
  void NormalizeWidth();
  void MarkStoredDicts(std::vector<std::u16string>& list);
  void CollectCheckedDicts(std::vector<std::u16string>& list) const;
  int FindDictRow(const std::u16string& path) const;
  static int ComboWidth(const platform::ComboBox& list);
  // The group box ends below the taller of the contact edit and the font button.
  void UpdateGroupHeight();

  platform::Form window;  // first: its controls go before it
  platform::PageControl pcOptions;
  platform::TabSheet tsAnswers;
  platform::RadioGroup rgAskType;
  platform::RadioGroup rgAnsType;
  platform::Label lblLeftClick;
  platform::ComboBox cmbLeftClick;
  platform::Label lblPauseTime;
  platform::SpinEdit sePause;
  platform::CheckBox cbLogFile;
  platform::Edit edLogFile;
  platform::Button btnLogDialog;
  platform::TabSheet tsContact;
  platform::CheckBox cbButtons;
  platform::CheckBox cbContactList;
  platform::GroupBox gbContactList;
  platform::Label lblImageSize;
  platform::ComboBox cbImageSize;
  platform::Edit edContact;
  platform::Label lblFont;
  platform::Button btnFont;
  platform::Label lblGetStandard;
  platform::TabSheet tsDictionary;
  platform::ListView lvDicts;
  platform::PictureButton bbLoadDef;
  platform::PictureButton bbAdd;
  platform::PictureButton bbDelete;
  platform::PictureButton bbClear;
  platform::Label lblDictDesc;
  platform::Button btnOk;
  platform::Button btnCancel;
  platform::OpenDialog odLogFile;
  platform::OpenDialog odDictFile;
  platform::FontDialog fdContact;
};

}  // namespace orbuno
