// From a question to an answer: the pause, the dictionaries, the fading
// window, the log and the question window.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>

#include "platform/ole.h"
#include "plugin_fixture.h"
#include "ui/u_question.h"

namespace orbuno::testing {
namespace {

namespace headless = platform::headless;

// A dictionary with one answer per section, so that every draw is known.
std::string OneAnswer(const std::string& english, const std::string& russian = "") {
  // Lines end in CRLF, and each file opens with a comment line before its first section. The
  // Russian section is added only when an answer for it is given.
  std::string text = "; test\r\n[ENGLISH]\r\nCount=1\r\nStr1=" + english + "\r\n";
  if (!russian.empty()) text += "[RUSSIAN]\r\nCount=1\r\nStr1=" + russian + "\r\n";
  return text;
}

class AnswerTest : public PluginTest {
 protected:
  // Starts with the given dictionaries (names in the folder) and settings.
  void StartWith(std::vector<std::string> dictionaries, std::int32_t pause = 0, bool log = false,
                 std::u16string language = u"ENGLISH") {
    // The plug-in is started with these settings, so all of them are written into the block before
    // Start.
    Block().Initialised = 1;
    Block().AskInWindow = 1;
    Block().Pause = pause;
    Block().WriteLog = log;
    std::u16string list;
    // The dictionary list holds full paths, each ending in CRLF.
    for (const auto& name : dictionaries) list += folder_.Path(name) + u"\r\n";
    // The old string is freed before a new one is allocated, so each field holds a single
    // allocation.
    platform::OleFreeString(Block().Dictionaries);
    Block().Dictionaries = platform::OleAllocString(list);
    platform::OleFreeString(Block().LogFile);
    Block().LogFile = platform::OleAllocString(folder_.Path("Orbuno.log"));
    Start({.language = language});
  }

  // Opens the contact entry, types and fires; returns the memo's final text.
  std::u16string Ask(const std::u16string& question) {
    // Opening the contact entry brings up the question window. The returned memo text shows any
    // question mark the plug-in added when firing.
    Host().Send(MsgContactOpen, Plugin().ContactId());
    platform::Control* memo = headless::FindControl("TQuestionForm", "meQuestion");
    headless::TypeText(*memo, question);
    headless::Click(*headless::FindControl("TQuestionForm", "btFireup"));
    return memo->Text();
  }

  std::u16string LastAnswer() const { return Fades().empty() ? u"<none>" : Fades().back().text; }
  std::string Log() const { return folder_.Read("Orbuno.log"); }
};

TEST_F(AnswerTest, WithoutPauseTheAnswerComesInsideTheClick) {
  folder_.Write("one.ini", OneAnswer("Yes, surely."));
  StartWith({"one.ini"}, 0, true);
  EXPECT_EQ(Ask(u"Will it rain"), u"Will it rain?");
  EXPECT_FALSE(headless::FindForm("TQuestionForm")->Visible());
  ASSERT_EQ(Fades().size(), 1u);
  EXPECT_EQ(Fades()[0].title, u"The Orbuno");
  EXPECT_EQ(Fades()[0].text, u"Yes, surely.");
  const std::string log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), '(');
  // A log line is "(stamp) question - answer" followed by CRLF.
  EXPECT_EQ(log.substr(log.find(')')), ") Will it rain? - Yes, surely.\r\n");
  Host().Finish();
}

// With a pause of 1000, 600 ms pass, a second request leaves the timer alone, and 399 more make
// 999 with no answer. The next millisecond brings exactly one answer, and the timer is then off.
TEST_F(AnswerTest, ThePauseRunsOnceAndIsNotRestartedByAnotherRequest) {
  folder_.Write("one.ini", OneAnswer("Later."));
  StartWith({"one.ini"}, 1000);
  Ask(u"Now?");
  headless::Advance(600);
  EXPECT_TRUE(Fades().empty());
  Ask(u"Again?");  // same pause: the running one goes on
  headless::Advance(399);
  EXPECT_TRUE(Fades().empty());
  headless::Advance(1);
  EXPECT_EQ(Fades().size(), 1u);
  headless::Advance(5000);
  EXPECT_EQ(Fades().size(), 1u) << "one-shot";
  EXPECT_FALSE(Plugin().PauseTimer()->Enabled());
  Host().Finish();
}

TEST_F(AnswerTest, TheQuestionIsReadFromTheMemoWhenThePauseEnds) {
  folder_.Write("one.ini", OneAnswer("Ok."));
  StartWith({"one.ini"}, 500, true);
  Ask(u"First?");
  // The memo is changed after firing and before the pause ends, and the log shows the changed
  // text.
  headless::TypeText(*headless::FindControl("TQuestionForm", "meQuestion"), u"Changed?");
  headless::Advance(500);
  EXPECT_NE(Log().find(") Changed? - Ok.\r\n"), std::string::npos) << Log();
  Host().Finish();
}

// A dictionary with a section for the host language answers in it. One without that section
// answers in English, and the plug-in's language stays ENGLISH afterwards.
TEST_F(AnswerTest, AnswersComeFromTheHostLanguageOrElseEnglishFromThenOn) {
  folder_.Write("both.ini", OneAnswer("Yes.", "\xD0\x94\xD0\xB0."));
  folder_.Write("english.ini", OneAnswer("English only."));
  StartWith({"both.ini"}, 0, false, u"RUSSIAN");
  Ask(u"?");
  EXPECT_EQ(LastAnswer(), u"Да.");
  Host().Disable();

  StartWith({"english.ini"}, 0, false, u"RUSSIAN");
  Ask(u"?");
  EXPECT_EQ(LastAnswer(), u"English only.");
  EXPECT_EQ(Plugin().HostLanguage(), u"ENGLISH");
  Host().Disable();
}

TEST_F(AnswerTest, EnglishStaysUntilTheHostReportsItsLanguageAgain) {
  folder_.Write("both.ini", OneAnswer("Yes.", "\xD0\x94\xD0\xB0."));
  folder_.Write("english.ini", OneAnswer("English only."));
  StartWith({"english.ini", "both.ini"}, 0, false, u"RUSSIAN");
  // Until English is chosen once, answers may come in Russian; afterwards never.
  for (int i = 0; i < 40 && Plugin().HostLanguage() != u"ENGLISH"; ++i) Ask(u"?");
  ASSERT_EQ(Plugin().HostLanguage(), u"ENGLISH");
  for (int i = 0; i < 10; ++i) {
    Ask(u"?");
    EXPECT_NE(LastAnswer(), u"Да.");
  }
  Host().Finish();
  platform::OleFreeString(Block().Dictionaries);
  // The plug-in is restarted with only the two-language file. That shows the language is asked of
  // the host again, not kept from the last run.
  Block().Dictionaries = platform::OleAllocString(folder_.Path("both.ini"));
  Host().Start();
  Ask(u"?");
  EXPECT_EQ(LastAnswer(), u"Да.") << "a new start asks the host again";
  Host().Finish();
}

struct StoredAnswer {
  const char* name;
  std::string section;
  std::u16string shown;
};

class StoredAnswers : public AnswerTest, public ::testing::WithParamInterface<StoredAnswer> {};

TEST_P(StoredAnswers, AreShownAsDecoded) {
  folder_.Write("d.ini", "\r\n[ENGLISH]\r\n" + GetParam().section);
  StartWith({"d.ini"}, 0, true);
  Ask(u"");
  EXPECT_EQ(LastAnswer(), GetParam().shown);
  Host().Finish();
}

// A count of 0 gives a fixed message, bytes that are not valid UTF-8 give an empty answer, and a
// four-byte UTF-8 character survives whole. A count written as $1 with a lower-case key is still
// read.
INSTANTIATE_TEST_SUITE_P(
    Sections, StoredAnswers,
    ::testing::Values(StoredAnswer{"CountZero", "Count=0\r\n", u"No such string in the settings file!"},
                      StoredAnswer{"NotUtf8", "Count=1\r\nStr1=\xC4\xE0\r\n", u""},
                      StoredAnswer{"Emoji", "Count=1\r\nStr1=\xF0\x9F\x94\xAE yes\r\n", u"\U0001F52E yes"},
                      StoredAnswer{"HexCount", "Count=$1\r\nstr1=Hex\r\n", u"Hex"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnswerTest, AnEmptyQuestionIsLoggedWithoutAQuestionPart) {
  folder_.Write("one.ini", OneAnswer("Fine."));
  StartWith({"one.ini"}, 0, true);
  EXPECT_EQ(Ask(u""), u"");
  const std::string log = Log();
  // With an empty question, the " - " separator is left out too.
  EXPECT_EQ(log.substr(log.find(')')), ") Fine.\r\n");
  Host().Finish();
}

TEST_F(AnswerTest, QuestionMarksAreAddedOnlyWhenTheLastCharacterIsNotOne) {
  folder_.Write("one.ini", OneAnswer("Fine."));
  StartWith({"one.ini"});
  EXPECT_EQ(Ask(u"Really?"), u"Really?");
  // Only a final question mark counts: a trailing space gets a mark added after it.
  EXPECT_EQ(Ask(u"Really? "), u"Really? ?");
  EXPECT_EQ(Ask(u"Шар"), u"Шар?");
  Host().Finish();
}

TEST_F(AnswerTest, AnInvalidDictionaryIsReportedOnceAndDropped) {
  folder_.Write("good.ini", OneAnswer("Good."));
  // Unlike every valid dictionary here, this one opens directly with its section header.
  folder_.Write("bad.ini", "[ENGLISH]\r\nCount=1\r\nStr1=header first\r\n");
  StartWith({"good.ini", "bad.ini"});
  Plugin().SeedRandom(SeedDrawingFirst(1, 2));  // the bad one comes first
  Ask(u"?");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].flags, platform::kMbIconError);
  EXPECT_EQ(Boxes()[0].text, Translation(folder_, "ENGLISH", "NotValid", folder_.Path("bad.ini")));
  EXPECT_EQ(Plugin().Dictionaries(), std::vector<std::u16string>{folder_.Path("good.ini")});
  // With 11 more requests there are 12 answers in all, every one from the good file, and no
  // further message box. The dropped file is not read again.
  for (int i = 0; i < 11; ++i) Ask(u"?");
  EXPECT_EQ(Fades().size(), 12u);
  for (const auto& fade : Fades()) EXPECT_EQ(fade.text, u"Good.");
  EXPECT_EQ(Boxes().size(), 1u);
  Host().Finish();
}

TEST_F(AnswerTest, WhenNoDictionaryIsLeftTheUserIsToldAndNoAnswerComes) {
  folder_.Write("bad.ini", "[ENGLISH]\r\nCount=1\r\nStr1=header first\r\n");
  StartWith({"missing.ini", "bad.ini"}, 0, true);
  Ask(u"?");
  ASSERT_EQ(Boxes().size(), 3u);
  std::vector<std::u16string> told{Boxes()[0].text, Boxes()[1].text};
  // The two files may be reported in either order, so both lists are sorted before comparing.
  std::ranges::sort(told);
  std::vector<std::u16string> each{Translation(folder_, "ENGLISH", "NotValid", folder_.Path("bad.ini")),
                                   Translation(folder_, "ENGLISH", "NotValid", folder_.Path("missing.ini"))};
  std::ranges::sort(each);
  EXPECT_EQ(told, each);
  EXPECT_EQ(Boxes()[2].text, Translation(folder_, "ENGLISH", "NoDictionaries"));
  EXPECT_EQ(Boxes()[2].flags, platform::kMbIconError);
  EXPECT_TRUE(Fades().empty()) << "the standard dictionary is not taken instead";
  EXPECT_TRUE(Log().empty());
  Ask(u"?");
  EXPECT_EQ(Boxes().size(), 4u) << "later requests say it at once";
  EXPECT_TRUE(Fades().empty());
  Host().Finish();
  EXPECT_EQ(Block().Dictionaries, nullptr) << "the shortened, empty list is saved";
}

// 512 has a low byte of 0 and 513 a low byte of 1. Only the window with id 513 is recognised
// afterwards.
TEST_F(AnswerTest, FadingWindowIdsAreRememberedByTheirLowByte) {
  folder_.Write("one.ini", OneAnswer("Yes."));
  StartWith({"one.ini"});
  Host().SetNextId(512);
  Ask(u"?");  // id 512: not remembered
  Host().SetNextId(513);
  Ask(u"?");
  EXPECT_FALSE(Plugin().IsOwnFadeWindow(512));
  EXPECT_TRUE(Plugin().IsOwnFadeWindow(513));
  Host().Finish();
}

struct ClickCase {
  std::int32_t leftClick;
  bool actionSent;
  bool questionShown;
  bool logShown;
};

class FadeClicks : public AnswerTest, public ::testing::WithParamInterface<ClickCase> {};

// A left-click setting of 1 sends the action, 2 shows the question window and 3 shows the log.
// Both 0 and 7 do nothing, and a click on an id that is not the plug-in's is ignored.
TEST_P(FadeClicks, ActByTheLeftClickSetting) {
  folder_.Write("one.ini", OneAnswer("Yes."));
  Block().LeftClick = GetParam().leftClick;
  StartWith({"one.ini"}, 0, true);  // logging on: the log viewer has a log to show
  Ask(u"?");
  // The host's result for the fading-window request is that window's id.
  const HostWord id = Fades().back().result;
  Host().Send(MsgFadeWindowClick, id + 1000);  // not the plug-in's: ignored
  Host().Send(MsgFadeWindowClick, id);
  EXPECT_EQ(Host().SentWith(MsgFadeWindowAction).size(), GetParam().actionSent ? 1u : 0u);
  EXPECT_EQ(headless::FindForm("TQuestionForm")->Visible(), GetParam().questionShown);
  EXPECT_EQ(headless::FindForm("TLogForm")->Visible(), GetParam().logShown);
  Host().Finish();
}

INSTANTIATE_TEST_SUITE_P(Settings, FadeClicks,
                         ::testing::Values(ClickCase{0, false, false, false}, ClickCase{1, true, false, false},
                                           ClickCase{2, false, true, false}, ClickCase{3, false, false, true},
                                           ClickCase{7, false, false, false}));

// In type mode the hot key shows the question window without activating it or changing its
// captions. After a restart with AskInWindow 0, the same key answers at once.
TEST_F(AnswerTest, HotKeyShowsTheWindowInTypeModeAndAnswersInThinkMode) {
  folder_.Write("one.ini", OneAnswer("Thought."));
  StartWith({"one.ini"});
  ASSERT_TRUE(headless::PressHotKey(platform::kModControl | platform::kModWin, 'Q'));
  const platform::Form* form = headless::FindForm("TQuestionForm");
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->Text(), u"QuestionForm") << "captions stay as designed until opened for a question";
  EXPECT_EQ(headless::FindControl("TQuestionForm", "btFireup")->Text(), u"Запустить");
  EXPECT_EQ(headless::ActiveForm(), nullptr) << "the hot key does not activate the window";
  EXPECT_TRUE(Fades().empty());
  Host().Disable();

  // New settings take effect only through a fresh Start after the host disables the plug-in.
  Block().AskInWindow = 0;
  Block().WriteLog = 1;
  Host().Start();
  headless::PressHotKey(platform::kModControl | platform::kModWin, 'Q');
  EXPECT_FALSE(headless::FindForm("TQuestionForm")->Visible());
  EXPECT_EQ(LastAnswer(), u"Thought.");
  const std::string log = Log();
  EXPECT_EQ(log.substr(log.find(')')), ") Thought.\r\n") << "think mode logs no question";
  Host().Finish();
}

TEST_F(AnswerTest, EnterInTheQuestionPressesFire) {
  folder_.Write("one.ini", OneAnswer("Entered."));
  StartWith({"one.ini"});
  Host().Send(MsgContactOpen, Plugin().ContactId());
  platform::Control* memo = headless::FindControl("TQuestionForm", "meQuestion");
  headless::TypeText(*memo, u"Enter");
  // Enter in the memo fires the question like the button does: the mark is added and the answer
  // comes.
  headless::PressEnter(*memo);
  EXPECT_EQ(memo->Text(), u"Enter?");
  EXPECT_EQ(LastAnswer(), u"Entered.");
  Host().Finish();
}

TEST_F(AnswerTest, ALogThatCannotBeWrittenIsReportedAfterTheAnswer) {
  folder_.Write("one.ini", OneAnswer("Shown anyway."));
  StartWith({"one.ini"}, 0, true);
  fs::remove(folder_.Dir() / "Orbuno.log");
  Ask(u"Deleted?");
  EXPECT_EQ(LastAnswer(), u"Shown anyway.");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"The Orbuno");
  // The log is written only to an existing file, so the deleted one stays gone and a message box
  // follows the answer.
  EXPECT_FALSE(fs::exists(folder_.Dir() / "Orbuno.log")) << "never recreated while writing";

  folder_.Write("Orbuno.log", "");
  ::chmod((folder_.Dir() / "Orbuno.log").c_str(), 0444);
  // The file mode is ignored for root, so the read-only check runs only for other users.
  if (::geteuid() != 0) {  // root writes anyway
    Ask(u"Read-only?");
    EXPECT_EQ(Boxes().size(), 2u);
  }
  Host().Finish();
}

TEST_F(AnswerTest, AFileThatCannotGrowIsReportedAfterTheAnswer) {
  folder_.Write("one.ini", OneAnswer("Shown anyway."));
  StartWith({"one.ini"}, 0, true);
  // No room for a single byte more, as on a full disk: writes fail with EFBIG.
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  // SIGXFSZ is ignored here, because its default action would end the process once a write passes
  // the file-size limit. With the signal ignored, the write fails instead.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit none = before;
  none.rlim_cur = 0;
  ::setrlimit(RLIMIT_FSIZE, &none);
  Ask(u"Room?");
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(LastAnswer(), u"Shown anyway.");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find(folder_.Path("Orbuno.log")), std::u16string::npos) << Utf8(Boxes()[0].text);
  EXPECT_EQ(Log(), "") << "nothing of the line got in";
  Host().Finish();
}

TEST_F(AnswerTest, TheLogStampNeverHoldsAClosingParenthesis) {
  folder_.Write("one.ini", OneAnswer("x"));
  StartWith({"one.ini"}, 0, true);
  Ask(u"q");
  const std::string log = Log();
  const size_t close = log.find(')');
  ASSERT_NE(close, std::string::npos);
  EXPECT_EQ(log.substr(close), ") q? - x\r\n");
  // The first closing parenthesis ends the stamp, so an index above 1 means the stamp has at least
  // one character.
  EXPECT_GT(close, 1u) << "a stamp is there";
  Host().Finish();
}

}  // namespace
}  // namespace orbuno::testing
