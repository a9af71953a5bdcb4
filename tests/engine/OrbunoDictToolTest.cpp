// Runs the orbuno-dict binary as a dictionary author would.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// status stays -1 when the command cannot be started or does not exit normally; output is what the
// captured stream carried.
struct Outcome {
  int status = -1;
  std::string output;
};

// Quoting for the shell; `text` must not hold a single quote of its own.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs the tool with `args`; `redirect` picks which stream is captured.
Outcome RunTool(const std::vector<std::string>& args, const std::string& redirect = "2>/dev/null") {
  // By default stderr is dropped so only stdout is compared; UsageErrorsExitTwo passes "2>&1
  // >/dev/null", which, applied left to right, sends stderr into the pipe and stdout away.
  std::string command = Quoted(ORBUNO_DICT_EXE);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  command += " " + redirect;
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  // When popen fails the outcome keeps status -1 and empty output.
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, read);
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

class OrbunoDictToolTest : public testing::Test {
 protected:
  // Each test gets its own folder, named by process id and test name, which TearDown removes with
  // its contents.
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("orbuno-dict-" + std::to_string(getpid()) + "-" + info->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path dir_;
};

// A minimal valid dictionary: a comment line first, then one section whose Count=1 matches its
// single Str1.
const std::string kValid = "; answers\n[ENGLISH]\nCount=1\nStr1=Yes\n";

TEST_F(OrbunoDictToolTest, AllValidExitsZero) {
  const std::string first = Write("first.ini", kValid);
  // The same text behind a UTF-8 byte-order mark must pass as well.
  const std::string second = Write("second.ini", "\xEF\xBB\xBF" + kValid);
  const Outcome outcome = RunTool({"check", first, second});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, first + ": valid\n" + second + ": valid\n");
}

TEST_F(OrbunoDictToolTest, ExplainsEachFileThatIsNotValid) {
  const std::string gap = Write("gap.ini", "; answers\n[ENGLISH]\nCount=2\nStr2=No\n");
  const std::string valid = Write("valid.ini", kValid);
  const std::string missing = (dir_ / "missing.ini").string();
  // One call checks four paths; each gets one line in argument order, and a single bad file makes
  // the exit status 1 while the valid one is still reported.
  const Outcome outcome = RunTool({"check", gap, valid, missing, dir_.string()});
  EXPECT_EQ(outcome.status, 1);
  // gap.ini claims Count=2 but has only Str2, so Str1 is reported missing; read failures quote the
  // system's error text.
  EXPECT_EQ(outcome.output,
            gap + ": not valid: section [ENGLISH]: key Str1 is missing (Count is 2)\n" + valid + ": valid\n" +
                missing + ": not valid: the file cannot be read (No such file or directory)\n" + dir_.string() +
                ": not valid: the file cannot be read (Is a directory)\n");
}

TEST_F(OrbunoDictToolTest, UsageErrorsExitTwo) {
  const std::string file = Write("valid.ini", kValid);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"check"}, {"verify", file}, {file}}) {
    const Outcome outcome = RunTool(args, "2>&1 >/dev/null");
    EXPECT_EQ(outcome.status, 2);
    // rfind with position 0 returns 0 only when the output begins with the usage line.
    EXPECT_EQ(outcome.output.rfind("usage: orbuno-dict check FILE...\n", 0), 0u) << outcome.output;
  }
}

}  // namespace
