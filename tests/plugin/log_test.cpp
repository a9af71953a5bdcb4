// The log viewer (coloured view, reload, clear, copy, open, HTML export) and
// the about window, reached as the user reaches them.
#include <filesystem>

#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/ole.h"
#include "platform/richedit.h"
#include "platform/text.h"
#include "plugin_fixture.h"
#include "rtf2html/RtfToHtml.h"
#include "ui/u_about.h"
#include "ui/u_logform.h"

namespace orbuno::testing {
namespace {

namespace headless = platform::headless;
using platform::CharFormat;
using Runs = std::vector<platform::RichEdit::Run>;

// These are the three character formats the view uses, each in its own colour. Only the stamp has
// the second member true, and the export shows the stamp in bold.
constexpr CharFormat kStamp{TLogForm::kStampColor, true};
constexpr CharFormat kQuestion{TLogForm::kQuestionColor, false};
constexpr CharFormat kAnswer{TLogForm::kAnswerColor, false};

// Dialog records are cleared in the constructor, so dialogs from an earlier test do not count in
// this one's checks.
class LogViewerTest : public PluginTest {
 protected:
  LogViewerTest() { headless::ClearDialogs(); }

  // Starts with this log (nullptr: no log file) and logging on or off.
  void StartWithLog(const char* log, bool writeLog = true, std::u16string language = u"ENGLISH") {
    // The log is written before the start, so the start finds it already there.
    if (log) folder_.Write("Orbuno.log", log);
    Block().Initialised = 1;
    Block().WriteLog = writeLog;
    // The previous log path string is freed before a new one is allocated. This matters when the
    // helper runs twice in one test, as the about test does.
    platform::OleFreeString(Block().LogFile);
    Block().LogFile = platform::OleAllocString(folder_.Path("Orbuno.log"));
    Start({.language = language});
    // The start creates the log file, so removing it afterwards is the only way to have none.
    if (!log) folder_.Remove("Orbuno.log");  // the start creates it
  }

  TLogForm& Form() const { return *Plugin().LogForm(); }
  platform::RichEdit& View() const { return Form().reLog; }

  // Chooses an item of the view's context menu, as the user does.
  void ChooseContextItem(int index) {
    // The assertion stops the helper if no menu appeared, before any item is chosen.
    View().UserContextMenu({100, 100});
    ASSERT_NE(headless::OpenMenu(), nullptr);
    headless::ChooseMenuItem(index);
  }

  // The runs of the view that lie inside [start, start + length), cut to it
  // and made relative to `start`.
  Runs RunsIn(int start, int length) const {
    // For example, a run {0, 18} with start 10 and length 5 gives from 10 and to 15, so {0, 5}. A
    // run wholly outside the range gives from >= to and is skipped.
    Runs inside;
    for (const auto& run : View().Runs()) {
      const int from = std::max(run.start, start), to = std::min(run.start + run.length, start + length);
      if (from < to) inside.push_back({from - start, to - from, run.format});
    }
    return inside;
  }
};

// Showing the log sets the window's texts, the 20-pixel button pictures and the context menu
// captions, then loads the file. The result is two coloured lines, with the caret at the start and
// nothing selected.
TEST_F(LogViewerTest, ShowLogSetsItsTextsPicturesAndMenuThenShowsTheColouredLog) {
  StartWithLog("(13.12.2026 10:00:00) Will it rain? - Yes.\r\n(13.12.2026 10:01:00) No.\r\n");
  Plugin().ShowLog();
  const TLogForm& form = Form();
  EXPECT_TRUE(form.window.Visible());
  EXPECT_EQ(form.window.Text(), u"The Orbuno - History");
  EXPECT_EQ(form.btnOk.Text(), u"OK");
  EXPECT_EQ(form.bbReload.Hint(), u"Reload");
  EXPECT_EQ(form.bbClear.Hint(), u"Clear");
  EXPECT_EQ(form.bb2Html.Hint(), u"Save as HTML");
  for (const auto* button : {&form.bbReload, &form.bb2Html, &form.bbClear}) {
    EXPECT_EQ(button->Picture().width, 20) << button->Name();
    EXPECT_EQ(button->Picture().height, 20) << button->Name();
  }
  std::vector<std::u16string> captions;
  for (const auto& item : form.pmContext.items) captions.push_back(item.caption);
  EXPECT_EQ(captions, (std::vector<std::u16string>{u"Copy", u"Copy all", u"Save as HTML", u"-", u"Reload", u"-",
                                                    u"Edit", u"Clear"}));
  // "\.," in the translation stands for the ";" between two masks.
  EXPECT_EQ(form.FHtmlFilter, u"HTML pages (*.html, *.htm)|*.html;*.htm|All files (*.*)|*.*");
  EXPECT_EQ(View().Text(), u"(13.12.2026 10:00:00) Will it rain? - Yes.\r\n(13.12.2026 10:01:00) No.\r\n");
  ASSERT_NE(form.LogLines(), nullptr);
  EXPECT_EQ(form.LogLines()->size(), 2u);
  EXPECT_EQ(View().SelStart(), 0);
  EXPECT_EQ(View().SelLength(), 0);
}

// Each case gives one line and the runs expected for it. The first ")" ends the stamp and the
// first "? - " ends the question; a line with neither is all answer.
TEST_F(LogViewerTest, EachLineIsColouredByItsStampQuestionAndAnswer) {
  struct Case {
    const char* line;
    Runs runs;  // relative to the line's start, its CR LF left out
  };
  const Case cases[] = {
      {"(1.1.2026 9:00:00) Is it? - Yes.", {{0, 18, kStamp}, {18, 7, kQuestion}, {25, 7, kAnswer}}},
      {"(1.1.2026) It is certain.", {{0, 10, kStamp}, {10, 15, kAnswer}}},        // ")" but no "? - "
      {"no stamp and no question", {{0, 24, kAnswer}}},                          // neither
      {"Why? - because", {{0, 4, kQuestion}, {4, 10, kAnswer}}},                 // "? - " but no ")"
      {"", {}},                                                                  // an empty line
      {"(x) a) b? - c? - d", {{0, 3, kStamp}, {3, 6, kQuestion}, {9, 9, kAnswer}}},  // the first of each counts
      {"(Шар) Да? - Нет", {{0, 5, kStamp}, {5, 4, kQuestion}, {9, 6, kAnswer}}},  // counted in wide characters
  };
  std::string log;
  // Two rounds of the seven cases give fourteen lines, so lines at two-digit positions are checked
  // too.
  for (int round = 0; round < 2; ++round)  // the tenth line and beyond
    for (const Case& c : cases) log += std::string(c.line) + "\r\n";
  StartWithLog(log.c_str());
  Plugin().ShowLog();
  int p = 0;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      // Lengths are counted in UTF-16 units, as the view counts positions. The Cyrillic line is 15
      // units long though it has more bytes.
      const int n = int(platform::FromUtf8(c.line).size());
      EXPECT_EQ(RunsIn(p, n), c.runs) << "line at " << p << ": " << c.line;
      // Each line is followed by CR LF in the view, which adds two units.
      p += n + 2;
    }
  }
  // The final position equals the view's length, so the view holds nothing beyond these lines and
  // their breaks.
  EXPECT_EQ(p, View().TextLength());
}

// A lone CR, a lone LF and CR LF each end one line, an empty line stays, and a last line with no
// break gets one. So "(4) d" starts at 7 + 7 + 7 + 2 = 23 and is 5 units long.
TEST_F(LogViewerTest, LineEndsOfEveryKindAndNoFinalBreakGiveTheSameLines) {
  StartWithLog("(1) a\r(2) b\n(3) c\r\n\n(4) d");
  Plugin().ShowLog();
  EXPECT_EQ(View().Text(), u"(1) a\r\n(2) b\r\n(3) c\r\n\r\n(4) d\r\n");
  EXPECT_EQ(RunsIn(23, 5), (Runs{{0, 3, kStamp}, {3, 2, kAnswer}})) << "the line after the empty one";
}

// An empty file still opens the window, with nothing in the view.
TEST_F(LogViewerTest, AnEmptyLogOpensAnEmptyView) {
  StartWithLog("");
  Plugin().ShowLog();
  EXPECT_TRUE(Form().window.Visible());
  EXPECT_EQ(View().TextLength(), 0);
}

// With logging off, the window does not open even though the file exists. The popup's History item
// is present but does nothing when chosen.
TEST_F(LogViewerTest, NothingOpensWithoutLoggingOrWithoutALogFile) {
  StartWithLog("(1) a\r\n", false);
  Plugin().ShowLog();
  EXPECT_FALSE(Form().window.Visible()) << "logging off, though the file exists";
  // The popup's log item is there but disabled.
  std::int32_t point[2] = {10, 10};
  Host().Send(MsgContactMenu, 0, 0, reinterpret_cast<HostWord>(point));
  ASSERT_NE(headless::OpenMenu(), nullptr);
  EXPECT_FALSE(headless::OpenMenu()->items[1].enabled);
  headless::ChooseMenuItem(1);
  EXPECT_FALSE(Form().window.Visible());
  Host().Finish();

  // After the Finish, a second start has logging on but the file removed. It gives neither a
  // window nor a box.
  StartWithLog(nullptr, true);
  Plugin().ShowLog();
  EXPECT_FALSE(Form().window.Visible()) << "no log file";
  EXPECT_TRUE(Boxes().empty());
}

// Reload, from the button or from item 4 of the context menu, rereads the file. A deleted file
// gives an error box naming it and leaves the view empty.
TEST_F(LogViewerTest, ReloadShowsNewLinesAndReportsADeletedLog) {
  StartWithLog("(1) a\r\n");
  Plugin().ShowLog();
  folder_.Write("Orbuno.log", "(1) a\r\n(2) b\r\n");
  headless::Click(Form().bbReload);
  EXPECT_EQ(View().Text(), u"(1) a\r\n(2) b\r\n");

  folder_.Remove("Orbuno.log");
  ChooseContextItem(4);  // reload
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find(u"Orbuno.log"), std::u16string::npos) << Utf8(Boxes()[0].text);
  EXPECT_EQ(Boxes()[0].flags & platform::kMbIconError, platform::kMbIconError);
  EXPECT_EQ(View().TextLength(), 0) << "the view is left empty";
}

// Clear empties the file, shows no box and empties the view. The next answer then writes one line
// that begins with "(" and ends with the file's only CR LF.
TEST_F(LogViewerTest, ClearEmptiesTheFileAndTheNextAnswerIsItsFirstLine) {
  StartWithLog("(1) a\r\n(2) b\r\n");
  Plugin().ShowLog();
  headless::Click(Form().bbClear);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(folder_.Read("Orbuno.log"), "");
  EXPECT_EQ(View().TextLength(), 0);
  Plugin().WriteLogLine(u"Again?", u"Maybe.");
  const std::string log = folder_.Read("Orbuno.log");
  EXPECT_EQ(log.front(), '(');
  EXPECT_EQ(log.find("\r\n"), log.size() - 2) << log;
  EXPECT_NE(log.find(") Again? - Maybe.\r\n"), std::string::npos) << log;

  folder_.Remove("Orbuno.log");
  ChooseContextItem(7);  // clear creates a deleted log anew
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(std::filesystem::exists(folder_.Dir() / "Orbuno.log"));
}

// A directory in the log's place cannot be emptied. A box names the log, and the view keeps the
// old text because no reload follows.
TEST_F(LogViewerTest, ALogThatCannotBeTruncatedIsReportedAndTheViewKept) {
  StartWithLog("(1) a\r\n");
  Plugin().ShowLog();
  folder_.Remove("Orbuno.log");
  std::filesystem::create_directory(folder_.Dir() / "Orbuno.log");  // not a file that can be emptied
  headless::Click(Form().bbClear);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find(u"Orbuno.log"), std::u16string::npos) << Utf8(Boxes()[0].text);
  EXPECT_EQ(View().Text(), u"(1) a\r\n") << "not reloaded";
}

// Copy takes the selection: five units from position 4, which is "first". Copy all takes the whole
// text and collapses the selection; Edit hands the log's path to the shell.
TEST_F(LogViewerTest, TheContextMenuCopiesAndOpensTheLog) {
  StartWithLog("(1) first\r\n(2) second\r\n");
  Plugin().ShowLog();
  View().UserSelect(4, 5);
  ChooseContextItem(0);
  EXPECT_EQ(platform::ClipboardText(), u"first");

  ChooseContextItem(1);
  EXPECT_EQ(platform::ClipboardText(), u"(1) first\r\n(2) second\r\n");
  EXPECT_EQ(View().SelStart(), 0);
  EXPECT_EQ(View().SelLength(), 0) << "the selection collapses to its start";

  headless::ClearShellOpened();
  ChooseContextItem(6);
  EXPECT_EQ(headless::ShellOpened(), std::vector<std::u16string>{folder_.Path("Orbuno.log")});
}

// The save dialog uses the form's HTML filter and keeps the chosen path as given. The file holds
// the converter's HTML as UTF-16LE after the FF FE mark, ending in one CR LF.
TEST_F(LogViewerTest, ExportWritesTheConvertersHtmlAsOneUtf16Line) {
  StartWithLog("(13.12.2026 10:00:00) Will it rain? - Yes.\r\n(13.12.2026 10:01:00) Maybe.\r\n");
  Plugin().ShowLog();
  const std::u16string target = folder_.Path("log export");  // exactly as chosen: no extension added
  headless::QueueDialogAnswer({.kind = headless::DialogAnswer::Kind::kFile, .path = target});
  headless::Click(Form().bb2Html);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(headless::Dialogs().size(), 1u);
  EXPECT_EQ(headless::Dialogs()[0].kind, headless::DialogRecord::Kind::kSaveFile);
  EXPECT_EQ(headless::Dialogs()[0].filter, Form().FHtmlFilter);

  const std::string html = rtf2html::ConvertRtfToHtml(View().SaveRtf(), "", "");
  // The converter's output must be a single line, so the only line break in the file is the one
  // the encoder adds.
  ASSERT_EQ(html.find_first_of("\r\n"), std::string::npos) << "the converter gives one line";
  EXPECT_EQ(folder_.Read("log export"), HtmlExportBytes(platform::FromUtf8(html)));
  const std::string bytes = folder_.Read("log export");
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
  // For n UTF-16 units the size is 2 bytes for the mark, 2n for the text and 4 for the final CR
  // LF.
  EXPECT_EQ(bytes.size(), 2 + platform::FromUtf8(html).size() * 2 + 4);
  EXPECT_NE(html.find("<b>(13.12.2026 10:00:00)</b>"), std::string::npos) << html;
  EXPECT_NE(html.find("#008000"), std::string::npos) << html;
  EXPECT_NE(html.find("#007FFF"), std::string::npos) << html;
}

// The log file is text, and the view takes it as text: a line that spells
// a picture group (the user may edit the log) is exported as those
// characters, never as a picture, so the export meets no picture at all.
TEST_F(LogViewerTest, ALineThatSpellsAPictureIsExportedAsText) {
  // The view takes the line as plain text, so it reaches the HTML as characters. The converter's
  // report lists no picture and no warning.
  const std::string line = "{\\rtf1{\\pict\\pngblip\\picw1\\pich1 89504e470d0a1a0a}}";
  StartWithLog((line + "\r\n").c_str());
  Plugin().ShowLog();
  EXPECT_EQ(View().Text(), platform::FromUtf8(line) + u"\r\n");
  const std::u16string target = folder_.Path("out.html");
  headless::QueueDialogAnswer({.kind = headless::DialogAnswer::Kind::kFile, .path = target});
  headless::Click(Form().bb2Html);
  EXPECT_TRUE(Boxes().empty());
  rtf2html::TConvertReport report;
  std::string html;
  // This form of the converter fills a report and passes the HTML in pieces to the callback, which
  // joins them.
  rtf2html::ConvertRtfToHtml(View().SaveRtf(), "", "", [&html](std::string_view piece) { html += piece; }, {}, report);
  EXPECT_TRUE(report.Pictures.empty());
  EXPECT_TRUE(report.Warnings.empty());
  EXPECT_EQ(html.find("<img"), std::string::npos) << html;
  EXPECT_NE(html.find("\\pict\\pngblip"), std::string::npos) << html;
  EXPECT_EQ(folder_.Read("out.html"), HtmlExportBytes(platform::FromUtf8(html)));
}

// The export's file made from the HTML in pieces is the file made from it
// whole, wherever the pieces are cut: inside a character, between CR and
// LF, or with no byte below 0x40 in a piece.
TEST(LogExportEncoder, PiecesGiveTheWholeTextsFile) {
  // Piece sizes 1, 2 and 5 cut inside the two-byte Cyrillic letters and between CR and LF. The 64
  // KiB size cuts inside the run of 70000 "z", giving a piece with no byte below 0x40. The whole
  // size gives one piece.
  const std::string html = "<b>Шар</b>\r\nя\rx\n\n\r\nЯ" + std::string(70000, 'z') + "end";
  for (const std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(5), std::size_t(64 * 1024), html.size()}) {
    std::string bytes;
    const platform::FileWriter write = [&bytes](std::string_view part) { bytes += part; };
    THtmlExportEncoder encoder(write);
    for (std::size_t at = 0; at < html.size(); at += piece) encoder.Add(std::string_view(html).substr(at, piece));
    encoder.Finish();
    EXPECT_EQ(bytes, HtmlExportBytes(platform::FromUtf8(html))) << "pieces of " << piece;
  }
  const std::u16string lines = u"a\r\nb\rc\n\nd";
  // Every line end becomes CR LF and a final one is added. The lines a, b, c, an empty line and d
  // give 2 mark bytes + 6 + 6 + 6 + 4 + 6 = 30 bytes.
  EXPECT_EQ(HtmlExportBytes(lines), std::string("\xFF\xFE" "a\0\r\0\n\0b\0\r\0\n\0c\0\r\0\n\0\r\0\n\0d\0\r\0\n\0", 30));
  // Empty text gives the mark alone, with no line break.
  EXPECT_EQ(HtmlExportBytes(u""), "\xFF\xFE");
}

// With no answer queued, the dialog counts as cancelled: no box and no new entry in the folder. A
// path inside a missing folder gives one box and creates no folder.
TEST_F(LogViewerTest, ACancelledOrFailedExportWritesNothing) {
  StartWithLog("(1) a\r\n");
  Plugin().ShowLog();
  auto entries = [this] { return std::distance(std::filesystem::directory_iterator(folder_.Dir()), {}); };
  const auto before = entries();
  ChooseContextItem(2);  // no answer queued: cancelled
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(entries(), before);

  headless::QueueDialogAnswer({.kind = headless::DialogAnswer::Kind::kFile, .path = folder_.Path("no/such/out.html")});
  headless::Click(Form().bb2Html);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder_.Dir() / "no"));
}

// The log is no target for its export, by its own name, a link or a hard
// link: a box tells why, and the log keeps its lines.
TEST_F(LogViewerTest, AnExportOverTheLogIsRefusedAndTheLogKept) {
  // The log is refused as an export target by its name, through a symbolic link and through a hard
  // link. Boxes are cleared each round, so each attempt must give exactly one box, and the link
  // itself stays a link.
  const std::string log = "(1) a\r\n";
  StartWithLog(log.c_str());
  Plugin().ShowLog();
  const fs::path file = folder_.Dir() / "Orbuno.log";
  fs::create_symlink(file, folder_.Dir() / "link.html");
  fs::create_hard_link(file, folder_.Dir() / "hard.html");
  for (const char* name : {"Orbuno.log", "link.html", "hard.html"}) {
    SCOPED_TRACE(name);
    headless::ClearMessageBoxes();
    headless::QueueDialogAnswer({.kind = headless::DialogAnswer::Kind::kFile, .path = folder_.Path(name)});
    headless::Click(Form().bb2Html);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find(u"it is the input"), std::u16string::npos) << platform::ToUtf8(Boxes()[0].text);
    EXPECT_EQ(folder_.Read("Orbuno.log"), log);
    EXPECT_TRUE(fs::is_symlink(folder_.Dir() / "link.html"));
  }
}

// A log whose lines the view cannot hold is refused unread (a sparse file),
// in the user's language; a reload says so again.
TEST_F(LogViewerTest, ALogPastFourGigabytesIsRefusedInTheUsersLanguage) {
  // Resizing past kMaxBytes makes a large sparse file quickly. A reload then shows the RUSSIAN
  // message naming the file and leaves the view empty.
  StartWithLog("(1) a\r\n", true, u"RUSSIAN");
  Plugin().ShowLog();
  std::filesystem::resize_file(folder_.Dir() / "Orbuno.log", TLogLines::kMaxBytes + 1);
  const std::u16string told = Translation(folder_, "RUSSIAN", "LogTooLarge", folder_.Path("Orbuno.log"));
  headless::Click(Form().bbReload);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, told);
  EXPECT_EQ(View().Text(), u"") << "the view is left empty";
  // After OK hides the window, History from the popup menu checks the size again. It gives a
  // second box with the same text, and the window stays hidden.
  Form().btnOkClick();
  std::int32_t point[2] = {10, 10};
  Host().Send(MsgContactMenu, 0, 0, reinterpret_cast<HostWord>(point));
  headless::ChooseMenuItem(1);
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].text, told);
  EXPECT_FALSE(Form().window.Visible());
}

// OK hides the window and drops the loaded lines; the close box hides it too.
TEST_F(LogViewerTest, OkAndTheCloseBoxHideTheWindow) {
  StartWithLog("(1) a\r\n");
  Plugin().ShowLog();
  headless::Click(Form().btnOk);
  EXPECT_FALSE(Form().window.Visible());
  EXPECT_EQ(Form().LogLines(), nullptr);
  Plugin().ShowLog();
  Form().window.UserClose();
  EXPECT_FALSE(Form().window.Visible());
}

// The about window's title and author are the same in every language, while its caption and OK
// button follow the translation. The ball picture is drawn once, at 80 by 80, and Enter presses OK
// as the default button.
TEST_F(LogViewerTest, TheAboutWindowShowsTheSameTitleInEveryLanguage) {
  for (const char16_t* language : {u"ENGLISH", u"RUSSIAN"}) {
    // Each round starts the plug-in again, and the Finish at the end of the round stops it, so the
    // second language begins from a stopped plug-in.
    StartWithLog("", true, language);
    std::int32_t point[2] = {10, 10};
    Host().Send(MsgContactMenu, 0, 0, reinterpret_cast<HostWord>(point));
    // Item 4 of the popup menu opens the about window.
    headless::ChooseMenuItem(4);
    const TAboutForm& about = *Plugin().AboutForm();
    EXPECT_TRUE(about.window.Visible());
    EXPECT_EQ(about.lblTitle.Text(), u"The Orbuno v0.5");
    EXPECT_EQ(about.lblAuthor.Text(), u"Quellmark");
    const bool russian = std::u16string(language) == u"RUSSIAN";
    EXPECT_EQ(about.window.Text(), russian ? u"О плагине The Orbuno" : u"About The Orbuno");
    EXPECT_EQ(about.btnOk.Text(), russian ? u"ОК" : u"OK");
    const platform::NativeHandle surface = headless::CreateSurface();
    Plugin().AboutForm()->imgBall.PaintRequest(surface, false);
    ASSERT_EQ(headless::Drawings(surface).size(), 1u);
    EXPECT_EQ(headless::Drawings(surface)[0].bitmapWidth, 80) << "the ball's picture";
    EXPECT_EQ(headless::Drawings(surface)[0].rect, (platform::Rect{0, 0, 80, 80}));
    headless::DestroySurface(surface);
    headless::PressEnter(Plugin().AboutForm()->btnOk);
    EXPECT_FALSE(about.window.Visible()) << "OK is the default button";
    Host().Finish();
  }
}

}  // namespace
}  // namespace orbuno::testing
