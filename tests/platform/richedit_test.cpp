// The rich-text view's model, its RTF, the clipboard and writing files aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/richedit.h"
#include "platform/text.h"
#include "rtf2html/RtfToHtml.h"

namespace orbuno::platform {
namespace {

namespace fs = std::filesystem;
using Runs = std::vector<RichEdit::Run>;

// These colours keep red in the low byte. kAzure therefore has blue 255 and green 127, which is
// how its RTF colour-table entry reads.
constexpr Color kAzure = 0x00FF7F00, kRedColor = 0x000000FF, kGreen = 0x00008000;

class RichEditTest : public ::testing::Test {
 protected:
  RichEditTest() {
    view.SetFont({.name = u"Verdana", .size = 8, .color = kAzure});
  }
  // Members are built in declaration order, so form exists before view is constructed with a
  // pointer to it.
  Form form{"TRichEditTest", BorderStyle::kSingle, 200, 100};
  RichEdit view{&form, "reView"};
};

// The text is 18 characters plus CRLF, then "x" plus CRLF, 23 in all. Every run is measured over
// this whole string, line ends included.
TEST_F(RichEditTest, FormatsSplitAndMergeRunsOverTheWholeText) {
  view.SetLines({u"(stamp) Why? - yes", u"x"});
  EXPECT_EQ(view.Text(), u"(stamp) Why? - yes\r\nx\r\n");
  EXPECT_EQ(view.Runs(), (Runs{{0, 23, {kAzure, false}}})) << "the font's format at first";

  view.SetFormat(0, 7, {kRedColor, true});
  view.SetFormat(7, 5, {kGreen, false});
  view.SetFormat(3, 2, {kRedColor, true});      // inside a run of its own format: no new run
  // After the calls above, the stretch from 12 to 20 is the only one left in the font's azure,
  // which gives the run of 9.
  view.SetFormat(21, 100, {kGreen, false});     // clipped to the text
  view.SetFormat(-5, 0, {kBlack, false});       // empty: nothing
  EXPECT_EQ(view.Runs(), (Runs{{0, 7, {kRedColor, true}},
                                           {7, 5, {kGreen, false}},
                                           {12, 9, {kAzure, false}},
                                           {21, 2, {kGreen, false}}}));
  EXPECT_EQ(view.FormatAt(6), (CharFormat{kRedColor, true}));
  EXPECT_EQ(view.FormatAt(12), (CharFormat{kAzure, false}));

  // Offsets 5 to 14 split the red run at 5, swallow the green run and join the azure run from 12
  // to 20. The result is one run from 5, 16 long.
  view.SetFormat(5, 10, {kAzure, false});  // across run boundaries
  EXPECT_EQ(view.Runs(), (Runs{{0, 5, {kRedColor, true}}, {5, 16, {kAzure, false}},
                                           {21, 2, {kGreen, false}}}));
  view.Clear();
  EXPECT_TRUE(view.Runs().empty());
  EXPECT_EQ(view.TextLength(), 0);
}

TEST_F(RichEditTest, WritesRtfAsARichEditControlDoes) {
  view.SetLines({u"(1) a{b}\\c", u"\u00E9\u0416\uFF01\U0001F52E"});
  view.SetFormat(0, 3, {kRedColor, true});
  view.SetFormat(3, 1, {kGreen, false});
  EXPECT_EQ(WriteRichEditRtf(view),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Verdana;}}\r\n"
            "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green127\\blue255;}\r\n"
            "\\viewkind4\\uc1\\pard\\f0\\fs16 \\cf1\\b (1)\\cf2\\b0  \\cf3 a\\{b\\}\\\\c\\par\r\n"
            "\\u233?\\u1046?\\u-255?\\u-10179?\\u-8914?\\par\r\n}\r\n");
  EXPECT_EQ(view.SaveRtf(), WriteRichEditRtf(view)) << "headless, the model writes it";

  view.Clear();
  // With no text, the colour table is empty and nothing follows the paragraph settings.
  EXPECT_EQ(WriteRichEditRtf(view),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Verdana;}}\r\n"
            "{\\colortbl ;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs16 }\r\n");
}

// The first 21 characters are the stamp in parentheses and the next 14 are " Will it rain?". The
// rest keeps the azure default, which the HTML writes as #007FFF.
TEST_F(RichEditTest, ItsRtfConvertsToHtmlWithColoursBoldAndEveryCharacter) {
  view.SetLines({u"(13.12.2026 10:00:00) Will it rain? - It is certain.", u"(x) Шар <b>&"});
  view.SetFormat(0, 21, {kRedColor, true});
  view.SetFormat(21, 14, {kGreen, false});
  const std::string html = rtf2html::ConvertRtfToHtml(view.SaveRtf(), "", "");
  EXPECT_NE(html.find("#FF0000"), std::string::npos) << html;
  EXPECT_NE(html.find("#008000"), std::string::npos) << html;
  EXPECT_NE(html.find("#007FFF"), std::string::npos) << html;
  EXPECT_NE(html.find("<b>(13.12.2026 10:00:00)</b>"), std::string::npos) << html;
  EXPECT_NE(html.find(" Will it rain?"), std::string::npos) << html;
  EXPECT_NE(html.find(" - It is certain."), std::string::npos) << html;
  // These are the code points of the three Cyrillic letters: 1064, 1072 and 1088.
  for (const char* letter : {"&#1064;", "&#1072;", "&#1088;"})  // Шар
    EXPECT_NE(html.find(letter), std::string::npos) << letter << " in " << html;
  EXPECT_NE(html.find("&lt;b&gt;&amp;"), std::string::npos) << "text stays text: " << html;
}

TEST_F(RichEditTest, SelectionIsClippedAndCopiedToTheClipboard) {
  view.SetLines({u"first", u"second"});
  // The text is 15 characters, so a selection from 7 asking for 100 is cut to the remaining 8.
  view.Select(7, 100);
  EXPECT_EQ(view.SelStart(), 7);
  EXPECT_EQ(view.SelLength(), 8);
  EXPECT_EQ(view.SelText(), u"second\r\n");
  view.CopyToClipboard();
  EXPECT_EQ(ClipboardText(), u"second\r\n");

  view.Select(2, 0);
  view.CopyToClipboard();
  EXPECT_EQ(ClipboardText(), u"second\r\n") << "an empty selection copies nothing";
  // The negative start is moved to 0 while the length of 2 is kept.
  view.UserSelect(-3, 2);
  EXPECT_EQ(view.SelText(), u"fi");
}

TEST_F(RichEditTest, RightClickPopsUpItsMenu) {
  int chosen = 0;
  PopupMenu menu;
  menu.items = {{.caption = u"Copy", .onClick = [&] { ++chosen; }}};
  // Without a popup menu assigned, the right click does nothing.
  view.UserContextMenu({1, 2});  // no menu: nothing
  view.popupMenu = &menu;
  view.UserContextMenu({10, 20});
  menu.Choose(0);
  EXPECT_EQ(chosen, 1);
}

class FileAside : public ::testing::Test {
 protected:
  // Each test gets its own randomly named folder under the temp directory, removed again with
  // everything in it by the destructor.
  FileAside() : dir_(fs::temp_directory_path() / ("orbuno-aside-" + std::to_string(std::random_device()()))) {
    fs::create_directories(dir_);
  }
  ~FileAside() override { fs::remove_all(dir_); }
  std::u16string Path(const std::string& name) const { return FromUtf8((dir_ / name).string()); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    return names;
  }
  fs::path dir_;
};

TEST_F(FileAside, ReplacesTheFileAndLeavesNothingBeside) {
  WriteFileAside(Path("out.html"), "old");
  WriteFileAside(Path("out.html"), "new bytes");
  EXPECT_EQ(ReadFileBytes(Path("out.html")), "new bytes");
  // Only the target name is left in the folder after the second write replaces the first.
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.html"});
}

TEST_F(FileAside, AFailedWriteChangesNothing) {
  WriteFileAside(Path("out.html"), "kept");
  EXPECT_THROW(WriteFileAside(Path("missing/out.html"), "x"), IoError);
  fs::create_directories(dir_ / "folder.html");
  EXPECT_THROW(WriteFileAside(Path("folder.html"), "x"), IoError) << "a folder is not replaced";
  EXPECT_EQ(ReadFileBytes(Path("out.html")), "kept");
  std::vector<std::string> entries = Entries();
  // Directory iteration order is unspecified, so the names are sorted before comparing.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"folder.html", "out.html"}));
}

}  // namespace
}  // namespace orbuno::platform
