#include "ui/u_logform.h"

#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/system.h"
#include "platform/text.h"
#include "rtf2html/RtfToHtml.h"

namespace orbuno {

namespace {

constexpr platform::Color kCream = 0x00F0FBFF;

}  // namespace

TLogForm::TLogForm()
    : window("TLogForm", platform::BorderStyle::kSingle, 726, 517),
      reLog(&window, "reLog"),
      bbReload(&window, "bbReload"),
      bb2Html(&window, "bb2Html"),
      bbClear(&window, "bbClear"),
      btnOk(&window, "btnOk") {
  window.SetText(u"LogForm");
  window.SetColor(kCream);
  window.SetFont({.name = u"Tahoma", .size = 8});
  window.CenterOnScreen();

  reLog.SetBounds({0, 0, 726, 478});
  reLog.SetColor(platform::kBlack);
  reLog.SetFont({.name = u"Verdana", .size = 8, .color = kAnswerColor});
  reLog.popupMenu = &pmContext;

  bbReload.SetBounds({5, 484, 5 + 25, 484 + 25});
  bbReload.onClick = [this] { bbReloadClick(); };
  bb2Html.SetBounds({35, 484, 35 + 25, 484 + 25});
  bb2Html.onClick = [this] { SaveToHTML(); };
  bbClear.SetBounds({65, 484, 65 + 25, 484 + 25});
  bbClear.onClick = [this] { bbClearClick(); };
  btnOk.SetBounds({106, 484, 106 + 610, 484 + 25});
  btnOk.SetText(u"OK");
  btnOk.onClick = [this] { btnOkClick(); };
}

void TLogForm::FormShow(PathProvider provider) {
  FPathProvider = std::move(provider);
  FLogLines = std::make_unique<TLogLines>();
  LoadSyntax();
  window.Show();
  window.BringToFront();
}

void TLogForm::LoadSyntax() {
  reLog.Clear();
  FLogLines = std::make_unique<TLogLines>();  // the old lines go before the new ones come
  const std::u16string path = FPathProvider ? FPathProvider() : std::u16string();
  // A log past what the view can hold is refused before it is read.
  const std::optional<platform::FileStamp> stamp = platform::StampOfFile(path);
  if (stamp && stamp->size > TLogLines::kMaxBytes) {
    std::u16string text = FTooLargeText;
    if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, path);
    throw platform::WideTextError(std::move(text));
  }
  FLogLines = std::make_unique<TLogLines>(platform::ReadFileBytes(path, TLogLines::kMaxBytes));

  // The view's text: each line in wide text, followed by CR LF.
  std::u16string text;
  std::size_t size = 0;
  for (std::size_t i = 0; i < FLogLines->size(); ++i) size += (*FLogLines)[i].size() + 2;
  text.reserve(size);
  for (std::size_t i = 0; i < FLogLines->size(); ++i) {
    text += platform::FromAnsi((*FLogLines)[i]);
    text += u"\r\n";
  }
  reLog.BeginUpdate();
  reLog.SetParagraphs(std::move(text));
  // P: where the line starts in the view; each line is followed by CR LF,
  // and holds none itself.
  const std::u16string_view view = reLog.Text();
  for (std::size_t p = 0; p < view.size();) {
    const std::u16string_view line = view.substr(p, view.find(u'\r', p) - p);
    const int n = int(line.size());
    const size_t close = line.find(u')');
    const int r = close == std::u16string_view::npos ? 0 : int(close) + 1;
    const size_t mark = line.find(u"? - ");
    const int q = mark == std::u16string_view::npos ? 0 : int(mark) + 1;
    reLog.SetFormat(int(p), n, {kAnswerColor, false});
    reLog.SetFormat(int(p), r, {kStampColor, true});
    // A "? - " before the first ")" leaves the question uncoloured: such
    // lines are not written by the plug-in.
    if (q != 0) reLog.SetFormat(int(p) + r, q - r, {kQuestionColor, false});
    p += line.size() + 2;
  }
  reLog.Select(0, 0);
  reLog.EndUpdate();
}

void TLogForm::bbReloadClick() { LoadSyntax(); }

void TLogForm::bbClearClick() {
  platform::CreateEmptyFile(FPathProvider ? FPathProvider() : std::u16string());
  LoadSyntax();
}

void TLogForm::SaveToHTML() {
  dlgSaveHtml.filter = FHtmlFilter;
  if (!dlgSaveHtml.Execute(window.Handle())) return;
  // The log itself (by any name) is refused as a target: the export would
  // put its HTML in the place of the lines it shows.
  platform::CheckTarget(dlgSaveHtml.fileName, {FPathProvider ? FPathProvider() : std::u16string()});
  const std::string rtf = reLog.SaveRtf();
  // The HTML goes into the file as the converter makes it, so that a large
  // log is never held whole as HTML. The file is written aside and moved
  // into place: a failed conversion or write leaves no file, nor half one.
  platform::WriteFileAside(dlgSaveHtml.fileName, [&rtf](const platform::FileWriter& write) {
    THtmlExportEncoder encoder(write);
    rtf2html::ConvertRtfToHtml(rtf, "", "", [&encoder](std::string_view piece) { encoder.Add(piece); });
    encoder.Finish();
  });
}

void TLogForm::btnOkClick() {
  FLogLines.reset();
  window.Hide();
}

void TLogForm::CopySelection() { reLog.CopyToClipboard(); }

void TLogForm::CopyAll() {
  reLog.SelectAll();
  reLog.CopyToClipboard();
  reLog.Select(reLog.SelStart(), 0);
}

}  // namespace orbuno
