// The host stand-in: its settings file and its command line.
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <utility>

#include "plugin_fixture.h"
#include "settings_file.h"

namespace orbuno::testing {
namespace {

TEST(SettingsFile, RoundTripsEveryFieldAndEscapesLineBreaks) {
  host::SettingsBlock block;
  host::ParseSettings(
      "; comment\ninitialised=1\npause=2500\nfont_color=0x00123456\nleft_click=-1\n"
      "dictionaries=/a/b.ini\\r\\n/c\\\\d.ini\\r\\n\ncontact_text=Шар\n",
      block);
  EXPECT_EQ(block.Record().Initialised, 1);
  EXPECT_EQ(block.Record().Pause, 2500);
  EXPECT_EQ(block.Record().FontColor, 0x00123456u);
  EXPECT_EQ(block.Record().LeftClick, -1);
  EXPECT_EQ(std::u16string(block.Record().Dictionaries), u"/a/b.ini\r\n/c\\d.ini\r\n");
  const std::string text = host::FormatSettings(block.Record());
  EXPECT_NE(text.find("dictionaries=/a/b.ini\\r\\n/c\\\\d.ini\\r\\n\n"), std::string::npos);
  EXPECT_NE(text.find("font_color=0x00123456\n"), std::string::npos);

  host::SettingsBlock again;
  host::ParseSettings(text, again);
  EXPECT_EQ(host::FormatSettings(again.Record()), text);
}

TEST(SettingsFile, RejectsCorruptLinesNamingThem) {
  const char* corrupt[] = {"pause=abc\n", "no_such=1\n", "initialised=2\n", "pause\n", "contact_text=\\q\n",
                           "font_color=0x1FFFFFFFF\n"};
  for (const char* text : corrupt) {
    host::SettingsBlock block;
    try {
      host::ParseSettings(std::string("initialised=1\n") + text, block);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const host::SettingsFileError& error) {
      EXPECT_NE(std::string(error.what()).find("line 2"), std::string::npos) << error.what();
    }
  }
}

// Editors may start a UTF-8 file with a byte-order mark: it is no part of
// the first setting's name, and a file of the mark alone holds no block.
TEST(SettingsFile, PassesOverAByteOrderMark) {
  host::SettingsBlock block;
  EXPECT_EQ(host::ParseSettings("\xEF\xBB\xBFpause=3\r\ninitialised=1\r\n", block), 2u);
  EXPECT_EQ(block.Record().Pause, 3);
  EXPECT_EQ(host::ParseSettings("\xEF\xBB\xBF", block), 0u);
}

struct HostRun {
  int code;
  std::string out, err;
};

class HostCommand : public ::testing::Test {
 protected:
  HostRun Host(const std::string& args) { return Host(args, settings_); }
  HostRun Host(const std::string& args, const fs::path& settings, const std::string& plugin = ORBUNO_BIN_DIR) {
    const std::string command = std::string(ORBUNO_HOST_EXE) + " --plugin " + plugin + " --settings " +
                                settings.string() + " " + args + " 2>" + (scratch_.Dir() / "stderr.txt").string();
    HostRun run{};
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), got);
    run.code = WEXITSTATUS(pclose(pipe));
    run.err = scratch_.Read("stderr.txt");
    return run;
  }
  PluginFolder scratch_;  // a temporary folder for the settings file
  fs::path settings_ = scratch_.Dir() / "state" / "settings.txt";
};

TEST_F(HostCommand, SettingsAfterAFirstStartAreTheDefaults) {
  EXPECT_EQ(Host("start").code, 0);
  const HostRun run = Host("settings");
  EXPECT_EQ(run.code, 0);
  for (const char* line : {"initialised=1\n", "ask_in_window=1\n", "write_log=0\n", "add_buttons=1\n",
                           "hide_contact=0\n", "animated=0\n", "pause=0\n", "font_size=10\n",
                           "font_color=0x00FF0000\n", "font_style=1\n", "left_click=0\n", "image_size=20\n",
                           "font_name=Comic Sans MS\n", "contact_text=The Orbuno\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  EXPECT_NE(run.out.find("dict/Standard.ini\\r\\n\n"), std::string::npos) << run.out;
}

TEST_F(HostCommand, AskPrintsAnAnswerAndSetChangesPersist) {
  ASSERT_EQ(Host("start").code, 0);
  ASSERT_EQ(Host("settings set pause=50 write_log=1 log_file=" + (scratch_.Dir() / "q.log").string()).code, 0);
  const HostRun ask = Host("ask \"Will it rain tomorrow?\"");
  EXPECT_EQ(ask.code, 0);
  EXPECT_EQ(ask.out.rfind("The Orbuno: ", 0), 0u) << ask.out;
  EXPECT_NE(Host("settings").out.find("pause=50\n"), std::string::npos);
  const HostRun log = Host("log");
  EXPECT_NE(log.out.find(") Will it rain tomorrow? - "), std::string::npos) << log.out;
}

// Without a log file in the settings, `log` prints the one beside the
// plug-in, and says where it looked when there is none.
TEST_F(HostCommand, LogWithoutALogFileSettingReadsTheOneBesideThePlugin) {
  scratch_.Write("state/settings.txt", "initialised=1\n");
  const std::string plugin = scratch_.Dir().string();
  scratch_.Write("Orbuno.log", "(13.12.2026 22:48:29) Will it rain? - Yes\n");
  const HostRun log = Host("log", settings_, plugin);
  EXPECT_EQ(log.code, 0);
  EXPECT_EQ(log.out, "(13.12.2026 22:48:29) Will it rain? - Yes\n");
  fs::remove(scratch_.Dir() / "Orbuno.log");
  EXPECT_EQ(Host("log", settings_, plugin).code, 1);
}

// `settings set` on a file that holds no block yet (missing, empty, only a
// comment) starts from the block the plug-in's first start leaves, so the
// next start keeps the values set instead of writing its defaults over them.
TEST_F(HostCommand, SetOnAFreshFileStartsFromThePluginsFirstBlock) {
  const std::string set = "settings set animated=1 pause=0";
  const fs::path reference = scratch_.Dir() / "reference.txt";
  ASSERT_EQ(Host("start", reference).code, 0);
  ASSERT_EQ(Host(set, reference).code, 0);
  const std::string expected = scratch_.Read("reference.txt");
  ASSERT_NE(expected.find("\nanimated=1\n"), std::string::npos) << expected;
  fs::create_directories(settings_.parent_path());
  for (const char* fresh : std::initializer_list<const char*>{"", "; only a comment\n", nullptr}) {
    SCOPED_TRACE(fresh ? fresh : "missing");
    if (fresh) scratch_.Write("state/settings.txt", fresh);
    else fs::remove(settings_);
    ASSERT_EQ(Host(set).code, 0);
    EXPECT_EQ(scratch_.Read("state/settings.txt"), expected);
  }
  const HostRun ask = Host("ask Well?");
  EXPECT_EQ(ask.code, 0);
  EXPECT_EQ(ask.out.rfind("The Orbuno: ", 0), 0u) << ask.out;
  EXPECT_NE(Host("settings").out.find("\nanimated=1\n"), std::string::npos) << "the ball answered";

  // Without a plug-in to start there is no first block: nothing is written.
  const fs::path orphan = scratch_.Dir() / "orphan.txt";
  EXPECT_EQ(Host(set, orphan, settings_.parent_path().string()).code, 3);
  EXPECT_FALSE(fs::exists(orphan));
}

// Whatever the file holds, the values set outlast the next start. A block
// not initialised (a partial file, or one saying initialised=0) would get
// the plug-in's defaults at that start, over everything it holds: the
// plug-in's first start runs first, as on a fresh file, and the values go
// over it. A block the values initialise keeps what the file held.
TEST_F(HostCommand, SetValuesOutlastTheNextStartWhateverTheFileHeld) {
  const std::string set = "settings set pause=7 font_size=13";
  const fs::path reference = scratch_.Dir() / "reference.txt";
  ASSERT_EQ(Host(set, reference).code, 0);
  const std::string expected = scratch_.Read("reference.txt");
  fs::create_directories(settings_.parent_path());
  for (const char* held : {"pause=3\n", "initialised=0\n", "initialised=0\npause=3\nadd_buttons=0\nimage_size=40\n"}) {
    SCOPED_TRACE(held);
    scratch_.Write("state/settings.txt", held);
    ASSERT_EQ(Host(set).code, 0);
    EXPECT_EQ(scratch_.Read("state/settings.txt"), expected);
    ASSERT_EQ(Host("start").code, 0);
    EXPECT_EQ(scratch_.Read("state/settings.txt"), expected) << "the next start keeps the block";
  }

  for (const auto& [held, values] : {std::pair{"pause=3\nadd_buttons=1\n", "initialised=1 left_click=2"},
                                     std::pair{"initialised=1\npause=3\nadd_buttons=1\n", "left_click=2"}}) {
    SCOPED_TRACE(held);
    scratch_.Write("state/settings.txt", held);
    ASSERT_EQ(Host(std::string("settings set ") + values).code, 0);
    EXPECT_NE(scratch_.Read("state/settings.txt").find("\nimage_size=\n"), std::string::npos) << "no start ran";
    ASSERT_EQ(Host("start").code, 0);
    const std::string kept = Host("settings").out;
    for (const char* line : {"\npause=3\n", "\nadd_buttons=1\n", "\nleft_click=2\n", "\nask_in_window=0\n"})
      EXPECT_NE(kept.find(line), std::string::npos) << line << kept;
  }

  // A plug-in that does not start leaves its block as it was: nothing is
  // written that its next start would overwrite.
  scratch_.Remove("Translations.ini");
  scratch_.Write("state/settings.txt", "pause=3\n");
  const HostRun refused = Host(set, settings_, scratch_.Dir().string());
  EXPECT_EQ(refused.code, 3);
  EXPECT_NE(refused.err.find("orbuno-host: the plug-in did not start: nothing was written\n"), std::string::npos)
      << refused.err;
  EXPECT_EQ(scratch_.Read("state/settings.txt"), "pause=3\n");
}

TEST_F(HostCommand, ThinkModeAnswersTheHotKey) {
  ASSERT_EQ(Host("settings set initialised=1 ask_in_window=0").code, 0);
  const HostRun think = Host("think");
  EXPECT_EQ(think.code, 0);
  EXPECT_EQ(think.out.rfind("The Orbuno: ", 0), 0u) << think.out;
}

TEST_F(HostCommand, RelativeNamesAreTakenFromTheCurrentFolder) {
  // A bare settings file name and a relative plug-in folder; the paths the
  // plug-in stores must still hold from any other folder.
  const fs::path plugin = fs::relative(ORBUNO_BIN_DIR, scratch_.Dir());
  const std::string command = "cd " + scratch_.Dir().string() + " && " + ORBUNO_HOST_EXE + " --plugin " +
                              plugin.string() + " --settings s.txt start 2>/dev/null";
  ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
  const std::string stored = scratch_.Read("s.txt");
  const std::string bin = fs::canonical(ORBUNO_BIN_DIR).string();
  EXPECT_NE(stored.find("\nlog_file=" + bin + "/Orbuno.log\n"), std::string::npos) << stored;
  EXPECT_NE(stored.find("\ndictionaries=" + bin + "/dict/Standard.ini\\r\\n\n"), std::string::npos) << stored;
}

// The settings go into a regular file only: one named through a link is
// the file it leads to; a pipe there is refused (exit 4) and kept.
TEST_F(HostCommand, SettingsGoIntoARegularFileOnly) {
  fs::create_directories(settings_.parent_path());
  ASSERT_EQ(::mkfifo(settings_.c_str(), 0666), 0);
  EXPECT_EQ(Host("settings set pause=5").code, 4);
  EXPECT_TRUE(fs::is_fifo(settings_));
  fs::remove(settings_);
  scratch_.Write("real.txt", "pause=1\n");
  fs::create_symlink(scratch_.Dir() / "real.txt", settings_);
  EXPECT_EQ(Host("settings set pause=5").code, 0);
  EXPECT_TRUE(fs::is_symlink(settings_));
  EXPECT_NE(scratch_.Read("real.txt").find("\npause=5\n"), std::string::npos) << scratch_.Read("real.txt");
}

// Root setting a user's settings leaves the file theirs, as private as it was.
TEST_F(HostCommand, SettingsOfAnotherUserStayTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of other owners need root";
  ASSERT_EQ(Host("settings set pause=5").code, 0);
  ASSERT_EQ(::chown(settings_.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(settings_.c_str(), 0600), 0);
  EXPECT_EQ(Host("settings set pause=7").code, 0);
  struct stat info;
  ASSERT_EQ(::stat(settings_.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_NE(scratch_.Read("state/settings.txt").find("\npause=7\n"), std::string::npos);
}

TEST_F(HostCommand, ErrorsHaveTheirOwnExitCodes) {
  EXPECT_EQ(Host("").code, 2);
  EXPECT_EQ(Host("fly").code, 2);
  EXPECT_EQ(Host("settings set nonsense").code, 4);
  fs::create_directories(settings_.parent_path());
  scratch_.Write("state/settings.txt", "pause=oops\n");
  EXPECT_EQ(Host("start").code, 4);
  EXPECT_EQ(scratch_.Read("state/settings.txt"), "pause=oops\n") << "a corrupt file is never written over";
  const std::string noPlugin = std::string(ORBUNO_HOST_EXE) + " --plugin " + settings_.parent_path().string() +
                               " --settings " + (scratch_.Dir() / "fresh.txt").string() + " start 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(noPlugin.c_str())), 3);
}

}  // namespace
}  // namespace orbuno::testing
