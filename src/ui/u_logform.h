// The log viewer: the question log coloured by its parts (stamp, question,
// answer), with reload, clear, copy, open and export as HTML.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/controls_picture.h"
#include "platform/dialogs_save.h"
#include "platform/richedit.h"
#include "ui/u_logform_export.h"
#include "ui/u_logform_lines.h"

namespace orbuno {

class TLogForm {
 public:
  // Gives the log file's path at the moment of asking.
  using PathProvider = std::function<std::u16string()>;

  // Colours of the parts of a log line (0x00BBGGRR).
  static constexpr platform::Color kAnswerColor = 0x00FF7F00;  // azure: the whole line first
  static constexpr platform::Color kStampColor = 0x000000FF;   // red, bold
  static constexpr platform::Color kQuestionColor = 0x00008000;  // green

  TLogForm();

  // Remembers the provider, reads and colours the log, shows the window.
  void FormShow(PathProvider provider);
  // (Re)reads the log file and colours the view.
  void LoadSyntax();
  void bbReloadClick();
  // Empties the log file, then reloads.
  void bbClearClick();
  // Exports the view as an HTML file picked in dlgSaveHtml.
  void SaveToHTML();
  void btnOkClick();
  // The context menu's copy items.
  void CopySelection();
  void CopyAll();

  // The lines of the log as last read (8-bit, as the log holds them); null
  // while the window is not shown.
  const TLogLines* LogLines() const { return FLogLines.get(); }

  std::u16string FHtmlFilter;  // the export dialog's filter, prepared by the plug-in
  // What the user is told of a log past kMaxBytes, "%s" its path; prepared
  // by the plug-in.
  std::u16string FTooLargeText;

  platform::Form window;  // first: its controls go before it
  platform::RichEdit reLog;
  platform::PictureButton bbReload;
  platform::PictureButton bb2Html;
  platform::PictureButton bbClear;
  platform::Button btnOk;
  platform::PopupMenu pmContext;  // items appended by the plug-in at start
  platform::SaveDialog dlgSaveHtml;

 private:
  PathProvider FPathProvider;
  std::unique_ptr<TLogLines> FLogLines;
};

}  // namespace orbuno
