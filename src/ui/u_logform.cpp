#include "ui/u_logform.h"

#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/text.h"
#include "rtf2html/RtfToHtml.h"

namespace orbuno {

namespace {

using platform::CharFormat;

constexpr platform::Color kCream = 0x00F0FBFF;

// Lines end at CR, LF or CR LF; a final line break adds no empty line.
template <typename String>
std::vector<String> SplitLines(std::basic_string_view<typename String::value_type> text) {
  std::vector<String> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.emplace_back(text.substr(start, end - start));
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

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
  FLogLines = std::make_unique<std::vector<std::string>>();
  LoadSyntax();
  window.Show();
  window.BringToFront();
}

void TLogForm::LoadSyntax() {
  reLog.Clear();
  if (!FLogLines) FLogLines = std::make_unique<std::vector<std::string>>();
  FLogLines->clear();
  const std::string bytes = platform::ReadFileBytes(FPathProvider ? FPathProvider() : std::u16string());
  *FLogLines = SplitLines<std::string>(bytes);

  std::vector<std::u16string> lines;
  lines.reserve(FLogLines->size());
  for (const std::string& line : *FLogLines) lines.push_back(platform::FromAnsi(line));
  reLog.BeginUpdate();
  reLog.SetLines(lines);
  // P: where the line starts in the view; each line is followed by CR LF.
  int p = 0;
  for (const std::u16string& line : lines) {
    const int n = int(line.size());
    const size_t close = line.find(u')');
    const int r = close == std::u16string::npos ? 0 : int(close) + 1;
    const size_t mark = line.find(u"? - ");
    const int q = mark == std::u16string::npos ? 0 : int(mark) + 1;
    reLog.SetFormat(p, n, {kAnswerColor, false});
    reLog.SetFormat(p, r, {kStampColor, true});
    // A "? - " before the first ")" leaves the question uncoloured: such
    // lines are not written by the plug-in.
    if (q != 0) reLog.SetFormat(p + r, q - r, {kQuestionColor, false});
    p += n + 2;
  }
  reLog.Select(0, 0);
  reLog.EndUpdate();
}

void TLogForm::bbReloadClick() { LoadSyntax(); }

void TLogForm::bbClearClick() {
  platform::CreateEmptyFile(FPathProvider ? FPathProvider() : std::u16string());
  LoadSyntax();
}

std::string HtmlExportBytes(std::u16string_view html) {
  std::string bytes = "\xFF\xFE";
  auto put = [&bytes](char16_t c) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  };
  for (const std::u16string& line : SplitLines<std::u16string>(html)) {
    bytes.reserve(bytes.size() + line.size() * 2 + 4);
    for (char16_t c : line) put(c);
    put(u'\r');
    put(u'\n');
  }
  return bytes;
}

void TLogForm::SaveToHTML() {
  dlgSaveHtml.filter = FHtmlFilter;
  if (!dlgSaveHtml.Execute(window.Handle())) return;
  const std::string rtf = reLog.SaveRtf();
  const std::string html = rtf2html::ConvertRtfToHtml(rtf, "", "");
  // Written aside and moved into place: a failed write leaves no half file.
  platform::WriteFileAside(dlgSaveHtml.fileName, HtmlExportBytes(platform::FromAnsi(html)));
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
