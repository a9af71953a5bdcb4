// orbuno-dict make as a dictionary author runs it: lists of answers in,
// a dictionary that `orbuno-dict check` passes and the plug-in draws from
// out; a list at fault is reported by file and line and nothing is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/Dictionary.h"
#include "engine/IniFile.h"
#include "engine/Utf8.h"
#include "test_files.h"

namespace orbuno::testing {
namespace {

namespace fs = std::filesystem;

// Holds the shell command's exit status, or -1 when it did not exit normally, together with
// everything it printed.
struct Outcome {
  int status = -1;
  std::string out;
};

// Runs `command` through the shell with popen, appends its stdout in chunks of up to 4096 bytes
// until fread returns 0, then pclose waits for it to end; the exit code is read only when
// WIFEXITED says it exited normally.
Outcome RunCommand(const std::string& command) {
  Outcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 4096> buffer;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
    outcome.out.append(buffer.data(), got);
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// Gives each test its own folder under the temp directory, named by process id and test name so
// runs and tests never share files; the destructor removes the folder with all it holds.
class DictMake : public ::testing::Test {
 protected:
  DictMake() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("orbuno-dict-make-" + std::to_string(::getpid()) + "-" + test->name());
    fs::create_directories(dir_);
  }
  ~DictMake() override { fs::remove_all(dir_); }

  // Writes `bytes` in binary mode so CR LF, NUL and stray bytes reach the file unchanged; the
  // temporary stream is flushed and closed at the end of the statement, before the path is
  // returned.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  // Only builds a path in the test folder and creates nothing, so tests can name outputs that must
  // not exist yet.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs orbuno-dict with `args`; stderr joins stdout.
  Outcome Dict(const std::vector<std::string>& args) {
    std::string command = ORBUNO_DICT_EXE;
    // Each argument is wrapped in single quotes so blanks, quotes, semicolons and "=" reach the
    // tool as one argument; arguments must therefore not hold a single quote themselves.
    for (const std::string& arg : args) command += " '" + arg + "'";
    return RunCommand(command + " 2>&1");
  }

  fs::path dir_;
};

TEST_F(DictMake, CyrillicAnswersRoundTripIntoTheCheckAndThePlugin) {
  // The English answers hold quotes, a semicolon, an equals sign, brackets and a hash, so the
  // written dictionary must keep these as plain answer text.
  const std::vector<std::string> english = {"Yes.", "No, it's \"settled\"; ask = never.", "[Maybe]", "A # is no comment here"};
  const std::vector<std::string> russian = {"Да.", "Нет — и точка.", "Спроси позже…", "Звёзды говорят: «да»"};
  // Lists as editors save them: a byte-order mark, CR LF, comments (also
  // after blanks), blank lines, no line end at the end.
  const std::string en = Write("en.txt", "# English answers\r\n\r\n" + english[0] + "\r\n" + english[1] +
                                             "\r\n  \r\n  # aside\r\n" + english[2] + "\r\n" + english[3] + "\r\n");
  // The Russian list starts with the UTF-8 byte-order mark, uses LF line ends, has a bare "#" line
  // and ends without a line end.
  const std::string ru = Write("ru.txt", "\xEF\xBB\xBF" + russian[0] + "\n" + russian[1] + "\n#\n" + russian[2] +
                                             "\n\n" + russian[3]);
  const std::string out = Path("answers.ini");
  // The languages are given out of order and one in lower case; the report names both upper-cased,
  // ENGLISH first.
  const Outcome made = Dict({"make", out, "russian=" + ru, "ENGLISH=" + en});
  ASSERT_EQ(made.status, 0) << made.out;
  EXPECT_EQ(made.out, out + ": written: ENGLISH: 4 answers, RUSSIAN: 4 answers\n");
  const std::string one = Path("one.ini");
  // A list of one answer is reported in the singular, "1 answer".
  EXPECT_EQ(Dict({"make", one, "ENGLISH=" + Write("one.txt", "Yes.\n")}).out, one + ": written: ENGLISH: 1 answer\n");

  const Outcome check = Dict({"check", out});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, out + ": valid\n");

  // The written bytes are parsed with the engine's own IniFile reader, so each answer is compared
  // with its source line decoded to UTF-16 by DecodeUtf8Strict.
  const std::string bytes = ReadAll(out);
  EXPECT_EQ(bytes.substr(0, 1), ";") << "a comment first line";
  const engine::IniFile ini = engine::IniFile::Parse(bytes);
  EXPECT_EQ(engine::ReadCount(ini, "ENGLISH"), 4);
  EXPECT_EQ(engine::ReadCount(ini, "RUSSIAN"), 4);
  for (int k = 1; k <= 4; ++k) {
    // The k-th line of a list becomes answer number k, counted from 1.
    EXPECT_EQ(engine::ReadAnswer(ini, "ENGLISH", k), engine::DecodeUtf8Strict(english[k - 1]));
    EXPECT_EQ(engine::ReadAnswer(ini, "RUSSIAN", k), engine::DecodeUtf8Strict(russian[k - 1]));
  }

  // The plug-in, asked in Russian with this dictionary alone, answers from it.
  const std::string host = std::string(ORBUNO_HOST_EXE) + " --plugin " + ORBUNO_BIN_DIR + " --settings '" +
                           Path("settings.txt") + "' --lang RUSSIAN ";
  // Every host call repeats the same plug-in folder, settings file and language; the settings then
  // point the plug-in at this dictionary alone, with pause=0 and write_log=0.
  ASSERT_EQ(RunCommand(host + "start >/dev/null 2>&1").status, 0);
  ASSERT_EQ(RunCommand(host + "settings set 'dictionaries=" + out + "' pause=0 write_log=0 2>&1").status, 0);
  const std::set<std::string> answers(russian.begin(), russian.end());
  // Three asks are made; every reply must be one of the four Russian answers.
  for (int i = 0; i < 3; ++i) {
    const Outcome asked = RunCommand(host + "ask 'Сбудется?' 2>&1");
    ASSERT_EQ(asked.status, 0) << asked.out;
    ASSERT_TRUE(asked.out.starts_with("The Orbuno: ")) << asked.out;
    // The answer is cut out after the 12-byte prefix "The Orbuno: " and before one trailing byte;
    // e.g. "The Orbuno: Да.\n" is 18 bytes, and 18 - 13 = 5 bytes leaves exactly "Да.".
    EXPECT_TRUE(answers.contains(asked.out.substr(12, asked.out.size() - 13))) << asked.out;
  }
}

TEST_F(DictMake, AnswersThatCannotSurviveAreReportedByLineAndNothingIsWritten) {
  const std::string longest(2047, 'a');
  // 1024 copies of the two-byte "Д" make 2048 bytes, one over that limit, although the text is
  // only 1024 characters long.
  const std::string cyrillicTooLong = [] {
    std::string text;
    for (int i = 0; i < 1024; ++i) text += "Д";
    return text;
  }();
  struct Case {
    std::string line;
    std::string reason;
  };
  const Case cases[] = {
      {cyrillicTooLong, "is 2048 bytes long in UTF-8; the plug-in reads only the first 2047"},
      {"\"Quoted\"", "is enclosed in quotes"},
      {"'Quoted'", "is enclosed in quotes"},
      {" leading blank", "starts or ends with a blank"},
      {"trailing tab\t", "starts or ends with a blank"},
      {"bad \xFF byte", "is not UTF-8 text"},
      {std::string("nul \0 inside", 12), "holds a NUL character"},
      {"carriage\rreturn", "holds a carriage return"},
  };
  std::string list = "Fine\n" + longest + "\n";
  for (const Case& c : cases) list += c.line + "\n";
  const std::string en = Write("en.txt", list);
  // The target already exists with other content, so the test can show that a failed make leaves
  // it untouched.
  const std::string out = Write("answers.ini", "the old dictionary");
  const Outcome made = Dict({"make", out, "ENGLISH=" + en});
  EXPECT_EQ(made.status, 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Case i sits on list line i + 3; e.g. the first case, the 2048-byte answer, must appear as
    // "<list>:3: the answer " followed by its reason.
    const std::string where = en + ":" + std::to_string(i + 3) + ": the answer ";
    const std::size_t at = made.out.find(where);
    ASSERT_NE(at, std::string::npos) << cases[i].reason << "\n" << made.out;
    // Only the reason's opening is compared, so the message may go on after it.
    EXPECT_EQ(made.out.compare(at + where.size(), cases[i].reason.size(), cases[i].reason), 0) << made.out;
  }
  EXPECT_EQ(made.out.find(en + ":1:"), std::string::npos) << "a fine answer";
  EXPECT_EQ(made.out.find(en + ":2:"), std::string::npos) << "2047 bytes are read whole";
  EXPECT_NE(made.out.find("nothing was written to " + out), std::string::npos);
  EXPECT_EQ(ReadAll(out), "the old dictionary");
  // Only en.txt and answers.ini are left in the folder: no temporary or partial output remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2) << "nothing left beside it";
}

// The dictionary never replaces one of its lists (under any name) nor
// anything but a regular file; the target, and whether its folder takes a
// new file, is told before the lists are read.
TEST_F(DictMake, TargetsThatAreNoFileOrAListAreRefused) {
  const std::string list = "Yes\nNo\n";
  const std::string en = Write("en.txt", list);
  const std::string ru = Write("ru.txt", "Да\n");
  // hard.ini is a second name for en.txt, so the refusal names the list by its own path, not by
  // the link.
  fs::create_hard_link(en, Path("hard.ini"));
  fs::create_directories(Path("folder"));
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0666), 0);
  // For the folder, pipe and missing-folder targets the second list does not exist, so these
  // messages appear only if the target is judged before any list is read.
  const struct {
    std::string out, second, says;
  } cases[] = {
      {en, "RUSSIAN=" + ru, "Cannot write file \"" + en + "\": it is the input \"" + en + "\""},
      {ru, "RUSSIAN=" + ru, "Cannot write file \"" + ru + "\": it is the input \"" + ru + "\""},
      {Path("hard.ini"), "RUSSIAN=" + ru,
       "Cannot write file \"" + Path("hard.ini") + "\": it is the input \"" + en + "\""},
      {Path("folder"), "RUSSIAN=" + Path("missing.txt"), "Cannot write file \"" + Path("folder") + "\": it is a folder"},
      {Path("pipe"), "RUSSIAN=" + Path("missing.txt"), "Cannot write file \"" + Path("pipe") + "\": it is a pipe"},
      {Path("nodir/out.ini"), "RUSSIAN=" + Path("missing.txt"),
       "Cannot create file \"" + Path("nodir/out.ini") + "\": No such file or directory"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Dict({"make", c.out, "ENGLISH=" + en, c.second});
    EXPECT_EQ(outcome.status, 1) << c.out;
    // The whole output must be this one line, prefixed with the tool's name.
    EXPECT_EQ(outcome.out, "orbuno-dict: " + c.says + "\n") << c.out;
  }
  // Every refusal leaves both lists with their bytes, including the attempt through the hard link.
  EXPECT_EQ(ReadAll(en), list);
  EXPECT_EQ(ReadAll(ru), "Да\n");
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));
}

TEST_F(DictMake, ListsAndArgumentsAtFault) {
  const std::string en = Write("en.txt", "Yes\n");
  const std::string out = Path("answers.ini");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Mistakes in the arguments exit 2, faults in a list or the target exit 1; each message is found
  // as a substring of the output, and the UTF-16 list starts with the little-endian byte-order
  // mark.
  const Case cases[] = {
      {{"make", out}, 2, "at least one LANGUAGE=ANSWERS.txt"},
      {{"make", out, "RUSSIAN=" + en}, 2, "ENGLISH=ANSWERS.txt is required"},
      {{"make", out, "ENGLISH=" + en, "english=" + en}, 2, "two lists of ENGLISH answers"},
      {{"make", out, "EN GLISH=" + en}, 2, "not LANGUAGE=ANSWERS.txt"},
      {{"make", out, en}, 2, "not LANGUAGE=ANSWERS.txt"},
      {{"make", out, "ENGLISH="}, 2, "not LANGUAGE=ANSWERS.txt"},
      {{"make", "-", "ENGLISH=" + en}, 2, "the dictionary is not written to standard output"},
      {{"make", out, "ENGLISH=" + Write("empty.txt", "# only a comment\n\n")}, 1, "empty.txt: has no answers"},
      {{"make", out, "ENGLISH=" + Write("utf16.txt", std::string("\xFF\xFEY\0e\0s\0", 8))}, 1,
       "utf16.txt: is UTF-16 text"},
      {{"make", out, "ENGLISH=" + Path("missing.txt")}, 1, "missing.txt"},
      {{"make", Path("no-such-folder/answers.ini"), "ENGLISH=" + en}, 1, "no-such-folder/answers.ini"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Dict(c.args);
    EXPECT_EQ(outcome.status, c.status) << c.says;
    EXPECT_NE(outcome.out.find(c.says), std::string::npos) << outcome.out;
    // After every case answers.ini must still not exist.
    EXPECT_FALSE(fs::exists(out)) << c.says;
  }
}

}  // namespace
}  // namespace orbuno::testing
