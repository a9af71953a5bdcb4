// The plug-in object's side of the options window: filling it from the
// settings, taking its values over, and the services it borrows.
#include <cstring>

#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"
#include "plugin/u_constants.h"
#include "plugin/u_format.h"
#include "plugin/u_qip_plugin.h"
#include "ui/resource_bitmap.h"
#include "ui/u_options.h"
#include "ui/u_question.h"

namespace orbuno {

namespace {

// The colour's place in the record message 57 hands out.
constexpr std::size_t kHostFontColorOffset = 32;

}  // namespace

void TQipPlugin::UpdateContact() { SendToHost(MsgUpdateContact, FContactId); }

// Sends MsgGetHostFont and reads the reply: WParam points to the face name, LParam is the size and
// NParam points to a record holding the colour; with no service the message stays zero, giving an
// empty name, size 0 and colour 0.
void TQipPlugin::HostDefaultFont(platform::Font& font) {
  HostMessage message{MsgGetHostFont, 0, 0, 0, 0, FDescriptor.ModuleHandle};
  if (FPluginSvc) FPluginSvc->SendToHost(&message);
  const auto* name = reinterpret_cast<const char16_t*>(message.WParam);
  font.name = name ? std::u16string(name) : std::u16string();
  font.size = std::int32_t(message.LParam);
  font.height = 0;
  std::uint32_t color = 0;
  // memcpy reads the four colour bytes without needing the record to be aligned.
  if (message.NParam)
    std::memcpy(&color, reinterpret_cast<const std::uint8_t*>(message.NParam) + kHostFontColorOffset, sizeof color);
  font.color = color;
  font.style = 0;
}

void TQipPlugin::ShowOptions() {
  TOptionsForm& form = *FOptionsForm;

  // 1. Texts and pictures.
  form.window.SetText(kDisplayName);
  // Captions are set again on every opening, so a language change shows the next time the window
  // opens.
  form.tsAnswers.SetText(Translate(u"Tab1"));
  form.rgAskType.SetText(Translate(u"AskTypeLabel"));
  form.rgAskType.SetItems({Translate(u"AskType1"), Translate(u"AskType2")});
  form.rgAnsType.SetText(Translate(u"AnsTypeLbl"));
  form.rgAnsType.SetItems({Translate(u"AnsType1"), Translate(u"AnsType2")});
  form.lblLeftClick.SetText(Translate(u"OnLeftClick"));
  form.lblPauseTime.SetText(Translate(u"PauseLabel"));
  form.cbLogFile.SetText(Translate(u"LogFileLabel"));
  form.tsContact.SetText(Translate(u"Tab2"));
  form.cbButtons.SetText(Translate(u"BtnsLabel"));
  form.cbContactList.SetText(Translate(u"ShowContact"));
  form.lblImageSize.SetText(Translate(u"ImageSizeLabel"));
  form.lblFont.SetText(HostString(HostTextFont) + u":");
  form.lblGetStandard.SetText(Translate(u"DefaultFont"));
  form.tsDictionary.SetText(Translate(u"Tab3"));
  // Only the column captions change; each column keeps its current width.
  form.lvDicts.SetColumns({{Translate(u"Dict"), form.lvDicts.Columns()[0].width},
                           {Translate(u"DictPath"), form.lvDicts.Columns()[1].width}});
  form.bbLoadDef.SetHint(Translate(u"LoadDefDict"));
  form.bbAdd.SetHint(HostString(HostTextAdd));
  form.bbDelete.SetHint(HostString(HostTextDelete));
  form.bbClear.SetHint(HostString(HostTextClear));
  form.lblDictDesc.SetText(Translate(u"DictDesc"));
  form.btnOk.SetText(HostString(HostTextOk));
  form.btnCancel.SetText(HostString(HostTextCancel));
  form.odLogFile.filter = Translate(u"LogFileFilter");
  form.odDictFile.filter = Translate(u"DictFileFilter");
  form.bbLoadDef.SetPicture(LoadGlyphBitmap("RELOAD"));
  form.bbAdd.SetPicture(LoadGlyphBitmap("ADD"));
  form.bbDelete.SetPicture(LoadGlyphBitmap("DELETE"));
  form.bbClear.SetPicture(LoadGlyphBitmap("CLEAR"));

  // 2. The four click actions (the design has three empty items).
  for (int i = 0; i < 4; ++i) form.cmbLeftClick.SetItem(i, Translate(u"Click" + std::u16string(1, char16_t(u'1' + i))));

  // 3. Modes and pause.
  form.rgAskType.SetItemIndex(FAskInWindow ? 1 : 0);
  form.rgAnsType.SetItemIndex(FAnimated ? 1 : 0);
  // Called directly so the form's handler runs for the index just set, as it would after a click.
  form.rgAnsTypeClick();
  form.sePause.SetValue(FPause);

  // 4. Placement after the captions' widths.
  const platform::Rect pauseLabel = form.lblPauseTime.Bounds();
  const platform::Rect pause = form.sePause.Bounds();
  // The spin box moves to 2 pixels right of its label and keeps its width, e.g. a label ending at
  // 120 puts it at 122.
  const int pauseLeft = pauseLabel.right + 2;
  form.sePause.SetBounds({pauseLeft, pause.top, pauseLeft + pause.Width(), pause.bottom});
  const platform::Rect clickLabel = form.lblLeftClick.Bounds();
  const platform::Rect click = form.cmbLeftClick.Bounds();
  const int clickLeft = clickLabel.right + 2;
  // The combo's width comes from ComboWidth, called after the four items are filled.
  form.cmbLeftClick.SetBounds({clickLeft, click.top, clickLeft + TOptionsForm::ComboWidth(form.cmbLeftClick), click.bottom});
  form.cmbLeftClick.SetItemIndex(FLeftClick);

  // 5. Log.
  form.cbLogFile.SetChecked(FWriteLog);
  form.cbLogFileClick();
  // When logging is off, the field offers the default log path in the plug-in folder, not the
  // stored name.
  form.edLogFile.SetText(FWriteLog ? FLogFileName : FPluginDir + kLogFile);

  // 6. Contact.
  form.cbContactList.SetChecked(!FHideContact);
  form.cbContactListClick();
  // The size text is selected as "N*N", e.g. "20*20"; ApplyOptions keeps only its first two
  // characters.
  form.cbImageSize.SelectText(FImageSize + u"*" + FImageSize);
  form.edContact.SetFont(*FContactFont);
  form.edContact.SetText(FContactText);
  form.cbButtons.SetChecked(FAddButtons);

  // 7. The group's height; 8. the first page.
  form.UpdateGroupHeight();
  form.pcOptions.SetActivePageIndex(0);

  // 9. Folder and events.
  form.FDictDir = DictionaryFolder();
  // The form calls back through these; they capture this, so they must not outlive the plug-in
  // object.
  form.OnCheckDict = [this](const std::u16string& path) { return LoadDictionary(path); };
  form.OnDictCaption = [](const std::u16string& path) { return DictionaryDisplayName(path); };
  form.OnApply = [this] { ApplyOptions(); };
  form.OnStandardFont = [this](platform::Font& font) { HostDefaultFont(font); };

  // 10. The dictionaries.
  form.ScanDefaultDir();
  // The default folder is scanned before the stored list is marked in it.
  form.MarkStoredDicts(FDictionaries);
  form.NormalizeWidth();

  // 11. The opening snapshot.
  FOptionsImageSize = FImageSize;
  FOptionsContactShown = !FHideContact;

  // 12. Shown, or brought to the front.
  form.window.Show();
  form.window.BringToFront();
}

void TQipPlugin::ApplyOptions() {
  TOptionsForm& form = *FOptionsForm;

  // 1, 2.
  form.window.Hide();
  // Kept so that a log file that cannot be created puts the old logging flag back.
  const bool wasWritingLog = FWriteLog;
  FAskInWindow = form.rgAskType.ItemIndex() == 1;
  FPause = form.sePause.Value();
  FWriteLog = form.cbLogFile.Checked();
  FHideContact = !form.cbContactList.Checked();
  // "20*20" gives "20".
  FImageSize = form.cbImageSize.Text().substr(0, 2);
  *FContactFont = form.edContact.GetFont();
  FAddButtons = form.cbButtons.Checked();
  FContactText = form.edContact.Text();
  FLeftClick = form.cmbLeftClick.ItemIndex();
  FAnimated = form.rgAnsType.ItemIndex() == 1;

  // 3. No clip, no ball.
  if (FAnimated && !platform::FileExists(FPluginDir + kAnimationFile)) {
    platform::ShowMessageBox(form.window.Handle(), Format(Translate(keys::AnimNotFound), {kAnimationFile}),
                             kDisplayName, platform::kMbOk);
    FAnimated = false;
  }

  // 4. Dictionaries; none checked means the standard one.
  form.CollectCheckedDicts(FDictionaries);
  // The standard dictionary is looked for in the form's folder.
  if (FDictionaries.empty()) FDictionaries = {form.FDictDir + kStandardDictionary};

  // 5.
  TQuestionForm::SetUsing(FAskInWindow);

  // 6. The log file, created at once. When it cannot be, the user is told, the
  // window comes back with what was entered, and the log stays as it was.
  if (FWriteLog) {
    // On an IoError the settings taken above stay applied, but logging returns to its old state,
    // FLogFileName is untouched, and the error goes on to the caller after the window is shown
    // again.
    const std::u16string path = form.edLogFile.Text();
    try {
      if (!platform::FileExists(path)) platform::CreateEmptyFile(path);
    } catch (const platform::IoError&) {
      FWriteLog = wasWritingLog;
      form.window.Show();
      throw;
    }
    FLogFileName = path;
    BindLogFile();
  }

  // 7. A new picture size.
  if (FImageSize != FOptionsImageSize) LoadContactImage();

  // 8.
  if (!FAskInWindow) FQuestionForm->meQuestion.Clear();

  // 9. The contact entry, against the snapshot.
  const bool shown = !FHideContact;
  // Shown before and after: rebuilt only when the picture size changed, since the row height does;
  // newly shown: added; newly hidden: removed; hidden both times: nothing.
  if (shown && FOptionsContactShown) {
    if (FImageSize != FOptionsImageSize) {
      RemoveContact();
      AddContact();
    }
  } else if (shown) {
    AddContact();
  } else if (FOptionsContactShown) {
    RemoveContact();
  }

  // 10.
  UpdateContact();
}

}  // namespace orbuno
