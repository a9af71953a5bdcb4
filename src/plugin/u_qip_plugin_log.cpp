// The plug-in object's side of the log viewer and the about window: their
// run-time texts and pictures, the log viewer's context menu, and the log
// path the viewer reads.
#include <string>

#include "platform/controls_picture.h"
#include "platform/files.h"
#include "platform/text.h"
#include "plugin/u_constants.h"
#include "plugin/u_qip_plugin.h"
#include "ui/resource_bitmap.h"
#include "ui/u_about.h"
#include "ui/u_logform.h"

namespace orbuno {

namespace {

// The log viewer's context menu, in the order the items are added.
enum LogMenuItem { kCopy, kCopyAll, kSaveHtml, kSeparator1, kReload, kSeparator2, kOpenLog, kClear };

// A translation writes the ";" that separates two file masks as "\.,".
std::u16string HtmlFilter(std::u16string filter) {
  static constexpr std::u16string_view kEscaped = u"\\.,";
  for (size_t at = filter.find(kEscaped); at != std::u16string::npos; at = filter.find(kEscaped, at + 1))
    filter.replace(at, kEscaped.size(), u";");
  return filter;
}

}  // namespace

void TQipPlugin::AddLogMenuItems() {
  TLogForm& form = *FLogForm;
  auto& items = form.pmContext.items;
  items.push_back({.onClick = [&form] { form.CopySelection(); }});
  items.push_back({.onClick = [&form] { form.CopyAll(); }});
  items.push_back({.onClick = [&form] { form.SaveToHTML(); }});
  items.push_back({.caption = u"-"});
  items.push_back({.onClick = [&form] { form.bbReloadClick(); }});
  items.push_back({.caption = u"-"});
  items.push_back({.onClick = [this] { OpenLogFile(); }});
  items.push_back({.onClick = [&form] { form.bbClearClick(); }});
}

void TQipPlugin::ShowLog() {
  if (!FWriteLog || !platform::FileExists(FLogFileName)) return;
  TLogForm& form = *FLogForm;
  form.window.SetText(std::u16string(kDisplayName) + u" - " + HostString(HostTextLog));
  form.btnOk.SetText(HostString(HostTextOk));
  form.bbReload.SetHint(HostString(HostTextReload));
  form.bbClear.SetHint(HostString(HostTextClear));
  form.bb2Html.SetHint(Translate(keys::HtmlSave));

  auto& items = form.pmContext.items;
  items[kCopy].caption = HostString(HostTextCopy);
  items[kCopyAll].caption = HostString(HostTextCopyAll);
  items[kSaveHtml].caption = form.bb2Html.Hint();
  items[kReload].caption = form.bbReload.Hint();
  items[kOpenLog].caption = Translate(keys::Edit);
  items[kClear].caption = form.bbClear.Hint();

  form.bbReload.SetPicture(LoadGlyphBitmap("REFRESH"));
  form.bbClear.SetPicture(LoadGlyphBitmap("CLEAR"));
  form.bb2Html.SetPicture(LoadGlyphBitmap("HTML"));

  form.FHtmlFilter = HtmlFilter(Translate(keys::HtmlFileFilter));
  form.FTooLargeText = Translate(keys::LogTooLarge);
  // The whole name: one outside the ANSI code page still finds the log.
  form.FormShow([this] { return FLogFileName; });
}

void TQipPlugin::ShowAbout() {
  TAboutForm& form = *FAboutForm;
  form.window.SetText(Translate(keys::About));
  form.lblTitle.SetText(std::u16string(kDisplayName) + u" v" + platform::FromUtf8(std::to_string(kPluginVersionMajor)) +
                        u"." + platform::FromUtf8(std::to_string(kPluginVersionMinor)));
  form.lblAuthor.SetText(kAuthor);
  form.btnOk.SetText(HostString(HostTextOk));
  form.window.Show();
  form.window.BringToFront();
}

}  // namespace orbuno
