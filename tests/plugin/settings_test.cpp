// The options block: defaults, fallbacks, loading and saving.
#include <sys/stat.h>

#include <functional>

#include "platform/ole.h"
#include "plugin_fixture.h"
#include "settings_file.h"
#include "ui/u_question.h"

namespace orbuno::testing {
namespace {

namespace headless = platform::headless;

// Returns a block text field as a UTF-16 string, so the checks below can compare it with literals
// and folder paths.
std::u16string Text(char16_t* slot) { return platform::OleToString(slot); }

// Frees the slot's old string before putting a new one in, so each slot holds one allocation as
// the host's owner of the block would leave it.
void Store(char16_t*& slot, std::u16string_view text) {
  platform::OleFreeString(slot);
  slot = platform::OleAllocString(text);
}

// The block starts zeroed, so Initialised is 0 and the first start fills every named field with
// its default; the dictionary list gets its trailing line break only when Finish saves it.
TEST_F(PluginTest, FirstStartWritesTheDefaultsIntoAFreshBlock) {
  Start();
  const SettingsRecord& block = Block();
  EXPECT_EQ(block.Initialised, 1);
  EXPECT_EQ(block.AskInWindow, 1);
  EXPECT_EQ(block.WriteLog, 0);
  EXPECT_EQ(block.AddButtons, 1);
  EXPECT_EQ(block.HideContact, 0);
  EXPECT_EQ(block.Animated, 0);
  EXPECT_EQ(block.Pause, 0);
  EXPECT_EQ(block.LeftClick, 0);
  EXPECT_EQ(Text(block.ImageSize), u"20");
  EXPECT_EQ(Text(block.FontName), u"Comic Sans MS");
  EXPECT_EQ(block.FontSize, 10);
  EXPECT_EQ(block.FontColor, 0x00FF0000u);
  EXPECT_EQ(block.FontStyle, 1u);
  // The default contact text is the translation of the key "ContactText" in the host's language,
  // not a fixed string.
  EXPECT_EQ(Text(block.ContactText), Plugin().Translate(u"ContactText"));
  EXPECT_EQ(Text(block.LogFile), folder_.Path("Orbuno.log"));
  EXPECT_EQ(Text(block.Dictionaries), folder_.Path("dict/Standard.ini")) << "no line break yet";
  // Bytes the plug-in does not name stay untouched.
  for (std::uint8_t byte : block.Unused32) EXPECT_EQ(byte, 0);
  // Finish saves the block, and the saved dictionary list ends each entry with CR LF.
  Host().Finish();
  EXPECT_EQ(Text(Block().Dictionaries), folder_.Path("dict/Standard.ini") + u"\r\n");
}

// Without a block the plug-in keeps its own initial values: no dictionaries and a default font.
// Finish then writes nothing, so Initialised stays 0.
TEST_F(PluginTest, NoBlockFromTheHostKeepsTheInitialValues) {
  Load();
  Host().SetSettingsAvailable(false);
  Host().Start();
  EXPECT_TRUE(Plugin().Dictionaries().empty());
  EXPECT_EQ(Plugin().ContactFont()->name, platform::Font{}.name);
  Host().Finish();
  EXPECT_EQ(Block().Initialised, 0);
}

// In an initialised block with no font name, the default font is used whole, and the stored size
// 14, colour and style 0xFF06 are ignored.
TEST_F(PluginTest, FontNameDecidesWhetherSizeColourAndStyleAreRead) {
  Block().Initialised = 1;
  Block().FontSize = 14;
  Block().FontColor = 0x123456;
  Block().FontStyle = 0xFF06;
  Start();
  EXPECT_EQ(*Plugin().ContactFont(), (platform::Font{.name = u"Comic Sans MS", .size = 10, .color = 0x00FF0000, .style = 1}));
  // Disable leaves the block alone; had it saved the defaults, the restart below would read size
  // 10 rather than 14.
  Host().Disable();

  // With a name stored, size, colour and style are read too, and only the low byte of the style
  // counts: 0xFF06 gives 6.
  Store(Block().FontName, u"Verdana");
  Host().Start();
  EXPECT_EQ(*Plugin().ContactFont(), (platform::Font{.name = u"Verdana", .size = 14, .color = 0x123456, .style = 6}));
  Host().Finish();
  EXPECT_EQ(Block().FontStyle, 6u) << "the upper three bytes are written as zero";
}

// Null texts in an initialised block give the working fields their defaults (the standard
// dictionary, image size 20, the Russian contact text). The block slots stay null until Finish
// writes the defaults into them.
TEST_F(PluginTest, EmptyTextsInAnInitialisedBlockFallBackInTheFieldsOnly) {
  Block().Initialised = 1;
  Block().AskInWindow = 1;
  Start({.language = u"RUSSIAN"});
  EXPECT_EQ(Plugin().Dictionaries(), std::vector<std::u16string>{folder_.Path("dict/Standard.ini")});
  EXPECT_EQ(Block().Dictionaries, nullptr) << "the block is corrected only when saved";
  EXPECT_EQ(Block().ContactText, nullptr);
  EXPECT_EQ(Plugin().GetContactImage()->Height(), 20) << "image size falls back to 20";
  const std::u16string contactText = Plugin().Translate(u"ContactText");
  EXPECT_EQ(contactText, u"Шар Орбуно");
  Host().Finish();
  EXPECT_EQ(Text(Block().ImageSize), u"20");
  EXPECT_EQ(Text(Block().ContactText), contactText);
}

// Load installs no Orbuno.avi, so the animated setting cannot be used. The answer goes to a fading
// window, the flag stays 1 while running, and Finish saves it as 0.
TEST_F(PluginTest, AnimatedWithoutAClipFallsBackToTheFadingWindow) {
  Block().Initialised = 1;
  Block().AskInWindow = 1;
  Block().Animated = 1;
  Start();
  EXPECT_EQ(Block().Animated, 1);
  Host().Send(MsgContactOpen, Plugin().ContactId());
  headless::Click(*headless::FindControl("TQuestionForm", "btFireup"));
  EXPECT_EQ(Fades().size(), 1u);
  Host().Finish();
  EXPECT_EQ(Block().Animated, 0);
}

// A log path inside the folder is created empty at start. With logging off, the stored path is
// saved back unchanged even though it is not a usable file name.
TEST_F(PluginTest, LoggingCreatesAMissingLogFileAndSavingLeavesItsPathAlone) {
  Block().Initialised = 1;
  Block().WriteLog = 1;
  Store(Block().LogFile, folder_.Path("logs.txt"));
  Start();
  EXPECT_TRUE(fs::exists(folder_.Dir() / "logs.txt"));
  EXPECT_EQ(folder_.Read("logs.txt"), "");
  Host().Disable();

  Block().WriteLog = 0;
  Store(Block().LogFile, u"kept as it is");
  Host().Start();
  Host().Finish();
  EXPECT_EQ(Text(Block().LogFile), u"kept as it is");
}

// A stored log path that cannot be used: the start reports it once and goes
// on; only logging fails (each write reported) until the user fixes the path.
struct BadLogPath {
  // Suffix of the generated test name.
  const char* name;
  // Builds the bad path from the folder; it may create a file there first, as the FIFO case does.
  std::function<std::u16string(const PluginFolder&)> make;
};

class BadLog : public PluginTest, public ::testing::WithParamInterface<BadLogPath> {};

TEST_P(BadLog, IsReportedAndEverythingButLoggingWorks) {
  // A comment line comes before the section, and there is one answer, so every answer this test
  // gets is "Yes.".
  folder_.Write("one.ini", "; one answer\r\n[ENGLISH]\r\nCount=1\r\nStr1=Yes.\r\n");
  const std::u16string path = GetParam().make(folder_);
  Block().Initialised = 1;
  Block().AskInWindow = 1;
  Block().WriteLog = 1;
  Store(Block().LogFile, path);
  Store(Block().Dictionaries, folder_.Path("one.ini"));
  Start();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"The Orbuno");
  // The path is quoted in double quotes, so in the Empty case this looks for a pair of quotes.
  EXPECT_NE(Boxes()[0].text.find(u'"' + path + u'"'), std::u16string::npos) << Utf8(Boxes()[0].text);
  EXPECT_EQ(Host().SentWith(MsgAddContact).size(), 1u);
  ASSERT_NE(Plugin().GetContactImage(), nullptr);
  EXPECT_FALSE(Plugin().GetContactImage()->Empty()) << "loading went on after the log";

  // The menu request carries a pointer to an x,y pair; the array must outlive the Send.
  const std::int32_t point[2] = {10, 20};
  Host().Send(MsgContactMenu, 0, 0, reinterpret_cast<HostWord>(point));
  EXPECT_NE(headless::OpenMenu(), nullptr);
  headless::CloseMenu();
  Host().Send(MsgShowOptions);
  EXPECT_TRUE(headless::FindForm("TOptionsForm")->Visible());

  Host().Send(MsgContactOpen, Plugin().ContactId());
  headless::TypeText(*headless::FindControl("TQuestionForm", "meQuestion"), u"Logged?");
  headless::Click(*headless::FindControl("TQuestionForm", "btFireup"));
  ASSERT_EQ(Fades().size(), 1u);
  EXPECT_EQ(Fades()[0].text, u"Yes.");
  // The start's box is the first; this second one comes from the failed log write for the question
  // just asked.
  EXPECT_EQ(Boxes().size(), 2u) << "the failed write is reported";

  Host().Finish();
  EXPECT_EQ(Text(Block().LogFile), path) << "kept for the options window to fix";
  EXPECT_EQ(Block().WriteLog, 1);
}

// Five unusable paths: a missing parent folder, an empty path, a folder, a character device and a
// FIFO.
INSTANTIATE_TEST_SUITE_P(
    Paths, BadLog,
    ::testing::Values(
        BadLogPath{"MissingFolder", [](const PluginFolder& f) { return f.Path("no/such/folder/Orbuno.log"); }},
        BadLogPath{"Empty", [](const PluginFolder&) { return std::u16string(); }},
        BadLogPath{"Folder", [](const PluginFolder& f) { return f.Path("dict"); }},
        BadLogPath{"Device", [](const PluginFolder&) { return std::u16string(u"/dev/null"); }},
        // Opening a FIFO without a reader for writing would block for good.
        BadLogPath{"Fifo",
                   [](const PluginFolder& f) {
                     ::mkfifo((f.Dir() / "pipe").c_str(), 0600);
                     return f.Path("pipe");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A start that fails on a file beside the library loads no settings, so the
// finish that follows must not write the empty fields over the user's own.
class FailedStart : public PluginTest, public ::testing::WithParamInterface<const char*> {};

// The block's raw bytes include the string pointers, so equal bytes after Finish mean no slot was
// freed or replaced. FormatSettings compares the texts behind them as well.
TEST_P(FailedStart, LeavesTheStoredSettingsByteForByte) {
  SettingsRecord& block = Block();
  block.Initialised = 1;
  block.AskInWindow = 0;
  block.WriteLog = 1;
  block.AddButtons = 0;
  block.HideContact = 1;
  block.Pause = 1500;
  block.FontSize = 14;
  block.FontColor = 0x00123456;
  block.FontStyle = 6;
  block.LeftClick = 2;
  Store(block.LogFile, u"/home/user/questions.log");
  Store(block.ImageSize, u"40");
  Store(block.FontName, u"Arial");
  Store(block.ContactText, u"Мой шар");
  Store(block.Dictionaries, u"/home/user/a.ini\r\n/home/user/b.ini\r\n");
  std::string before(reinterpret_cast<const char*>(&block), sizeof block);
  const std::string texts = host::FormatSettings(block);

  // Removing either file makes the start fail with one box.
  folder_.Remove(GetParam());
  Start();
  ASSERT_EQ(Boxes().size(), 1u);
  Host().Finish();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block), sizeof block), before);
  EXPECT_EQ(host::FormatSettings(block), texts);
}

INSTANTIATE_TEST_SUITE_P(MissingFile, FailedStart, ::testing::Values("Translations.ini", "orbuno.ico"));

struct DictionaryText {
  const char* name;
  std::u16string stored;
};

class DictionaryList : public PluginTest, public ::testing::WithParamInterface<DictionaryText> {};

// The stored list splits at CR LF, a lone LF or a lone CR. A trailing break is optional and yields
// no empty entry, so all three cases give the same two paths. Saving writes CR LF after each path.
TEST_P(DictionaryList, SplitsAtAnyLineBreakAndSavesWithCrLf) {
  Block().Initialised = 1;
  Store(Block().Dictionaries, GetParam().stored);
  Start();
  EXPECT_EQ(Plugin().Dictionaries(), (std::vector<std::u16string>{u"/a/One.ini", u"/b/Two.ini"}));
  Host().Finish();
  EXPECT_EQ(Text(Block().Dictionaries), u"/a/One.ini\r\n/b/Two.ini\r\n");
}

INSTANTIATE_TEST_SUITE_P(LineBreaks, DictionaryList,
                         ::testing::Values(DictionaryText{"CrLf", u"/a/One.ini\r\n/b/Two.ini\r\n"},
                                           DictionaryText{"Lf", u"/a/One.ini\n/b/Two.ini"},
                                           DictionaryText{"Cr", u"/a/One.ini\r/b/Two.ini\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With AskInWindow 0 the question form is not in use after the start.
TEST_F(PluginTest, AskModeReachesTheQuestionWindow) {
  Block().Initialised = 1;
  Block().AskInWindow = 0;
  Start();
  EXPECT_FALSE(TQuestionForm::Using());
  Host().Finish();
}

// Raw bytes written as the value, and the text Translate should return for them.
struct TranslateCase {
  const char* name;
  std::string value;  // bytes as stored
  std::u16string expected;
};

class Translate : public PluginTest, public ::testing::WithParamInterface<TranslateCase> {};

// Replaces Translations.ini with one key in the ENGLISH section, so Translate returns that value
// or an error for it.
TEST_P(Translate, DecodesTheStoredValue) {
  folder_.Write("Translations.ini", "[ENGLISH]\r\nKey=" + GetParam().value + "\r\n");
  Start();
  EXPECT_EQ(Plugin().Translate(u"Key"), GetParam().expected);
  EXPECT_EQ(Plugin().Translate(u"kEy"), GetParam().expected) << "keys compare without regard to case";
  Host().Finish();
}

// Malformed or truncated UTF-8 gives an empty result, and values are cut at 2047 bytes before
// decoding. 2050 'a' give 2047 'a'. 2046 'a' followed by a two-byte letter (2048 bytes) are cut
// inside the letter, leaving a lone 0xD0, so the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Values, Translate,
    ::testing::Values(TranslateCase{"Plain", "Ask", u"Ask"}, TranslateCase{"Cyrillic", "\xD0\xA8\xD0\xB0\xD1\x80", u"Шар"},
                      TranslateCase{"FourByte", "Ball \xF0\x9F\x94\xAE", u"Ball \U0001F52E"},
                      TranslateCase{"Malformed", "caf\xE9", u""},
                      TranslateCase{"CutShort", "ab\xD0", u""},
                      TranslateCase{"CutAt2047InsideASequence", std::string(2046, 'a') + "\xD0\xA8", u""},
                      TranslateCase{"CutAt2047", std::string(2050, 'a'), std::u16string(2047, u'a')}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing key returns a fixed English message rather than an empty string.
TEST_F(PluginTest, TranslateOfAMissingKeySaysSo) {
  Start();
  EXPECT_EQ(Plugin().Translate(u"NoSuchKey"), u"No such string in the settings file!");
  Host().Finish();
}

}  // namespace
}  // namespace orbuno::testing
