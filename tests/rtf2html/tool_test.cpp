// The rtf2html command: output, exit status, error text, no half files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder in the system temp directory, named after the test. Run sends the
// tool's standard output and standard error into the files "out" and "err" in that folder, and Out
// and Err read them back.
class Tool : public testing::Test {
 protected:
  void SetUp() override {
    // Removing the folder before creating it clears anything an earlier run of the same test left
    // there, so checks such as Tree start from a known, empty state.
    dir_ = fs::temp_directory_path() / ("rtf2html-tool-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is returned and handed to the tool.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }

  // Reads in binary mode, so carriage returns and zero bytes come back exactly as written.
  static std::string Slurp(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Runs the tool with `arguments`; stdout and stderr land in files.
  int Run(const std::string& arguments, const std::string& before = "") {
    // `before` is spliced in ahead of the command as raw shell text, for example "cd dir && ",
    // "ulimit -v 50000; " or "printf x | ". Arguments are not quoted, so the shell splits them on
    // blanks. Each run overwrites out and err, so Out and Err only ever show the last run.
    const std::string command = before + std::string(RTF2HTML_TOOL) + " " + arguments + " >" + (dir_ / "out").string() +
                                " 2>" + (dir_ / "err").string();
    const int status = std::system(command.c_str());
    // std::system returns a wait status. A run that did not end with a normal exit maps to -1,
    // which never equals the 0, 1 or 2 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Out() const { return Slurp(dir_ / "out"); }
  std::string Err() const { return Slurp(dir_ / "err"); }

  fs::path dir_;
};

// Colour entry 1 is red, and \cf1 selects it, which ExampleHtml shows as #FF0000. \par becomes the
// <br />.
const char* const Example = "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 Hi\\par}";
const char* const ExampleHtml =
    "<html><div style=\" text-align: left;\"><span style=\" color: #FF0000;\">Hi</span><br /></div></html>";

TEST_F(Tool, ConvertsFileToStdoutAndStdinToFile) {
  const fs::path input = Write("in.rtf", Example);
  EXPECT_EQ(Run(input.string()), 0);
  EXPECT_EQ(Out(), ExampleHtml);
  // Here "-" reads standard input and -o names the file to write. Out() being empty afterwards
  // shows that nothing also went to standard output.
  EXPECT_EQ(Run("-o " + (dir_ / "x.html").string() + " - <" + input.string()), 0);
  EXPECT_EQ(Slurp(dir_ / "x.html"), ExampleHtml);
  EXPECT_EQ(Out(), "");
}

// "-o -" is standard output too, as the usage's "-" is standard input.
TEST_F(Tool, OutputDashIsStandardOutput) {
  const fs::path input = Write("in.rtf", Example);
  // The run starts inside dir_, so a file literally named "-" would appear there, which the next
  // check rules out.
  EXPECT_EQ(Run("-o - " + input.string(), "cd " + dir_.string() + " && "), 0) << Err();
  EXPECT_EQ(Out(), ExampleHtml);
  EXPECT_FALSE(fs::exists(dir_ / "-"));
}

// Standard input that is the output's file is refused as a named input is,
// before anything is read or written.
TEST_F(Tool, AnOutputThatIsStandardInputIsRefused) {
  const fs::path input = Write("a.rtf", Example);
  // Four runs: the output is either the input file's own path or /dev/stdin, and standard input is
  // taken either implicitly or through an explicit "-". Each run must be refused with the input
  // named as "-".
  for (const std::string& output : {input.string(), std::string("/dev/stdin")}) {
    for (const std::string& named : {std::string(), std::string(" -")}) {
      EXPECT_EQ(Run("-o " + output + named + " <" + input.string()), 1) << output << named;
      EXPECT_EQ(Err(), "rtf2html: Cannot write file \"" + output + "\": it is the input \"-\"\n");
    }
  }
  EXPECT_EQ(Slurp(input), Example);
  // When standard input is a pipe, /dev/stdin leads to that pipe. It is then refused as a pipe,
  // not as the input.
  EXPECT_EQ(Run("-o /dev/stdin", "printf x | "), 1) << "a pipe is no input file, and no target either";
  EXPECT_EQ(Err(), "rtf2html: Cannot write file \"/dev/stdin\": it is a pipe\n");
  // Redirecting standard input alone is no reason to refuse: only an output that is the same file
  // as the input is refused.
  EXPECT_EQ(Run("-o " + (dir_ / "b.html").string() + " <" + input.string()), 0) << "another output is written";
  EXPECT_EQ(Slurp(dir_ / "b.html"), ExampleHtml);
}

// Every entry below `root`, with a file's bytes.
std::map<std::string, std::string> Tree(const fs::path& root) {
  // Maps each path relative to `root` to its bytes, or to "/" for a folder. Comparing two such
  // maps shows whether any entry was added, removed or changed.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::ostringstream bytes;
    if (entry.is_regular_file()) bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    tree[fs::relative(entry.path(), root).string()] = entry.is_directory() ? "/" : bytes.str();
  }
  return tree;
}

// A run that fails leaves the disk as it was: the pictures it would have
// replaced, and no folder made for its own. One that succeeds replaces
// them.
TEST_F(Tool, AFailedRunLeavesThePicturesAsTheyWere) {
  const fs::path site = dir_ / "site";
  fs::create_directories(site / "img");
  const fs::path input = Write("pict.rtf", "{\\rtf1{\\pict\\pngblip 00}}");
  const fs::path bad = Write("bad.rtf", "{\\rtf1{\\pict\\pngblip 00}\\cf x}");
  std::ofstream(site / "rtfimg1.png") << "photo";
  std::ofstream(site / "img" / "rtfimg1.png") << "first page's";
  const std::string base = " --base-dir " + site.string() + " ";
  const std::string noFolder = "-o " + (dir_ / "nodir" / "out.html").string() + base;
  const std::string page = "-o " + (dir_ / "out.html").string() + base;
  const auto before = Tree(dir_);
  // The first three runs target an output inside the missing folder "nodir", with no image folder,
  // an existing one and a new nested one. The last two convert `bad`, whose "\cf x" is a
  // conversion error.
  for (const std::string& arguments :
       {noFolder + input.string(), noFolder + "--image-folder img " + input.string(),
        noFolder + "--image-folder new/img " + input.string(), page + bad.string(),
        page + "--image-folder new/img " + bad.string()}) {
    EXPECT_EQ(Run(arguments), 1) << arguments;
    // out and err did not exist when `before` was taken, so they are removed before comparing.
    fs::remove(dir_ / "out");
    fs::remove(dir_ / "err");
    EXPECT_EQ(Tree(dir_), before) << arguments;
  }
  EXPECT_EQ(Run("-o " + (dir_ / "out.html").string() + base + input.string()), 0) << Err();
  // The hex "00" of the picture decodes to one zero byte, which replaces "photo".
  EXPECT_EQ(Slurp(site / "rtfimg1.png"), std::string(1, '\0')) << "a successful run replaces the picture";
}

// Looks only at the folder's top level for the files the tool writes aside, which begin with
// ".orbuno-".
bool SomethingAside(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".orbuno-")) return true;
  return false;
}

// A page that may be written into but not replaced: the run fails, with
// the reason, and the page is kept. As the sticky bit of a shared folder
// has it, where another user's file is replaced by its owner alone.
TEST_F(Tool, AnOutputThatCannotBeRenamedIntoPlaceFailsTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the tool as another user";
  const fs::path input = Write("in.rtf", Example);
  const fs::path page = Write("page.html", "kept");
  // The page can be written by anyone. In a folder with the sticky bit, though, only its owner
  // (root here) may rename another file over it.
  fs::permissions(page, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  fs::permissions(dir_, fs::perms::all | fs::perms::sticky_bit);
  fs::copy_file(RTF2HTML_TOOL, dir_ / "rtf2html");  // wherever the build is, nobody can run this
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is set before the user, because once setuid drops root the process may no longer
    // change its group. Exit codes 99 and 98 mark a failed setup, kept apart from the tool's own
    // 1.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    const std::string command = "cd " + dir_.string() + " && ./rtf2html -o page.html in.rtf >out 2>err";
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(98);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The rename into place is what fails, and strerror's text for that failure is passed through.
  EXPECT_EQ(Err(), "rtf2html: Cannot write file \"page.html\": Operation not permitted\n");
  EXPECT_EQ(Slurp(page), "kept");
  EXPECT_FALSE(SomethingAside(dir_));
}

// Interrupted while it writes, the tool removes what it wrote aside and
// ends by the signal.
TEST_F(Tool, AnInterruptedRunLeavesNothingOfItsOwn) {
  // About 16 MB of input, so the conversion runs long enough for the test to see its file written
  // aside.
  std::string big = "{\\rtf1 ";
  for (int i = 0; i < 400'000; ++i) big += "{\\b bold} and {\\i slanted} words\\par ";
  const fs::path input = Write("big.rtf", big + "}");
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // With exec the shell becomes the tool, so the child's pid is the tool's own and the signal
      // reaches it directly.
      const std::string command = "exec " + std::string(RTF2HTML_TOOL) + " -o " + (dir_ / "out.html").string() + " " +
                                  input.string() + " 2>/dev/null";
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(98);
    }
    int status = 0;
    bool writing = false;
    while (!(writing = SomethingAside(dir_)) && ::waitpid(child, &status, WNOHANG) == 0) ::usleep(200);
    if (!writing) GTEST_SKIP() << "the tool was done before it could be interrupted";
    ::kill(child, signal);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The tool must end by the same signal, not with an exit code, once it has removed its file
    // written aside.
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_FALSE(SomethingAside(dir_)) << signal;
    EXPECT_FALSE(fs::exists(dir_ / "out.html"));
  }
}

TEST_F(Tool, WritesPicturesUnderBaseDir) {
  const fs::path input = Write("in.rtf", "{\\rtf1{\\pict\\pngblip 00}}");
  EXPECT_EQ(Run("--base-dir " + (dir_ / "site").string() + " --image-folder img " + input.string()), 0);
  // The link is relative to the base folder, so it starts with the image folder's name.
  EXPECT_NE(Out().find("<img src=\"img/rtfimg"), std::string::npos) << Out();
  EXPECT_FALSE(fs::is_empty(dir_ / "site" / "img"));
}

TEST_F(Tool, ConversionErrorExitsOneAndLeavesNoFile) {
  const fs::path input = Write("bad.rtf", "{\\rtf1 \\cf x}");
  EXPECT_EQ(Run("-o " + (dir_ / "bad.html").string() + " " + input.string()), 1);
  // "\cf" with no number gives an empty parameter, and its parse fails with the empty text in
  // quotes.
  EXPECT_EQ(Err(), "rtf2html: '' is not a valid integer value\n");
  EXPECT_FALSE(fs::exists(dir_ / "bad.html"));
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".orbuno-")) << "the file written aside is gone";
}

TEST_F(Tool, UsageAndFileErrorsExitTwo) {
  const fs::path input = Write("in.rtf", Example);
  // Every case is a usage or input error: an unknown option, -o without a value, a missing input,
  // two inputs, and image folders that leave the base folder or are absolute.
  for (const std::string& arguments : {std::string("--bogus"), std::string("-o"), (dir_ / "missing.rtf").string(),
                                       input.string() + " " + input.string(), "--image-folder ../up " + input.string(),
                                       "--image-folder a/../../up " + input.string(), "--image-folder /abs " + input.string()}) {
    EXPECT_EQ(Run(arguments), 2) << arguments;
    // rfind at position 0 only checks that the text begins with the prefix.
    EXPECT_EQ(Err().rfind("rtf2html: ", 0), 0u) << Err();
  }
}

// An output that cannot be written is an I/O error: exit 1 with the
// reason, no usage, nothing left behind, what stands there kept.
TEST_F(Tool, AnOutputThatCannotBeWrittenExitsOneWithTheReason) {
  const fs::path input = Write("in.rtf", Example);
  Write("file", "kept");
  fs::create_directories(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0666), 0);
  // A hard link is the same file under another name, so it can only be refused by the file's
  // identity, not by its path.
  fs::create_hard_link(input, dir_ / "hard.rtf");
  const struct {
    std::string output, input, reason;
  } cases[] = {
      {"file/out.html", input.string(), "Cannot create file \"" + (dir_ / "file/out.html").string() + "\": Not a directory"},
      {"no/such/dir.html", input.string(), "Cannot create file \"" + (dir_ / "no/such/dir.html").string() + "\": No such file or directory"},
      {"folder", input.string(), "Cannot write file \"" + (dir_ / "folder").string() + "\": it is a folder"},
      {"pipe", input.string(), "Cannot write file \"" + (dir_ / "pipe").string() + "\": it is a pipe"},
      {"in.rtf", input.string(), "Cannot write file \"" + input.string() + "\": it is the input \"" + input.string() + "\""},
      {"hard.rtf", input.string(), "Cannot write file \"" + (dir_ / "hard.rtf").string() + "\": it is the input \"" + input.string() + "\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run("-o " + (dir_ / c.output).string() + " " + c.input), 1) << c.output;
    EXPECT_EQ(Err(), "rtf2html: " + c.reason + "\n") << c.output;
  }
  EXPECT_EQ(Slurp(dir_ / "file"), "kept");
  EXPECT_EQ(Slurp(input), Example);
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".orbuno-")) << "nothing left beside the targets";

  // Standard output that fails once the pictures are written: the same, and
  // the pictures go.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  fs::create_directories(dir_ / "site");
  const fs::path pictures = Write("pict.rtf", "{\\rtf1{\\pict\\pngblip 00}}");
  // Writes to /dev/full fail with no space left, so standard output fails only after the pictures
  // were written. Run is not used because it would send standard output to a file.
  const int status = std::system((std::string(RTF2HTML_TOOL) + " --base-dir " + (dir_ / "site").string() + " " +
                                  pictures.string() + " >/dev/full 2>" + (dir_ / "err").string())
                                     .c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_EQ(Err(), "rtf2html: cannot write the output\n");
  EXPECT_TRUE(fs::is_empty(dir_ / "site")) << "the pictures of a failed output are removed";
}

// The output named through a link is the file the link leads to.
TEST_F(Tool, AnOutputLinkIsWrittenThrough) {
  const fs::path input = Write("in.rtf", Example);
  Write("page.html", "old");
  // The link's target is relative, so it resolves within dir_.
  fs::create_symlink("page.html", dir_ / "link.html");
  EXPECT_EQ(Run("-o " + (dir_ / "link.html").string() + " " + input.string()), 0) << Err();
  // The link itself must stay a link, not be replaced by a plain file.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.html"));
  EXPECT_EQ(Slurp(dir_ / "page.html"), ExampleHtml);
}

TEST_F(Tool, DirectoryInputIsNamedSo) {
  EXPECT_EQ(Run(dir_.string()), 2);
  EXPECT_EQ(Err().rfind("rtf2html: " + dir_.string() + " is a directory\n", 0), 0u) << Err();
}

TEST_F(Tool, TruncatedInputIsConvertedWithAWarning) {
  // Drops the final "}", which leaves one group open. The output matches the whole document's.
  const fs::path input = Write("cut.rtf", std::string(Example).substr(0, std::string(Example).size() - 1));
  EXPECT_EQ(Run(input.string()), 0);
  EXPECT_EQ(Out(), ExampleHtml);
  EXPECT_EQ(Err(), "rtf2html: warning: the input was truncated; its open groups were closed\n");
}

TEST_F(Tool, PictureThatCannotBeDecodedIsSkippedWithAWarning) {
  // The two bytes after \bin2 are "\}" taken as data, so they do not close a group. They are no
  // valid bitmap, and the next "}" closes the picture.
  const fs::path input = Write("in.rtf", "{\\rtf1 a{\\pict\\dibitmap0\\bin2 \\}}b}");
  EXPECT_EQ(Run("--base-dir " + dir_.string() + " " + input.string()), 0);
  EXPECT_EQ(Out(), "<html><div style=\" text-align: left;\">ab</div></html>");
  EXPECT_TRUE(std::regex_match(Err(), std::regex("rtf2html: warning: Picture [0-9]+: .*: skipped\n"))) << Err();
}

TEST_F(Tool, WritesNeverFollowLinks) {
  const fs::path victim = Write("victim", "keep");
  const fs::path input = Write("in.rtf", "{\\rtf1{\\pict\\pngblip 00}}");
  fs::create_directories(dir_ / "site");
  // A link planted under the name of the tool's first picture, and another under out.html.part
  // next to the output.
  fs::create_symlink(victim, dir_ / "site" / "rtfimg1.png");  // the tool's first picture
  fs::create_symlink(victim, dir_ / "site" / "out.html.part");
  EXPECT_EQ(Run("-o " + (dir_ / "site" / "out.html").string() + " --base-dir " + (dir_ / "site").string() + " " +
                input.string()),
            0)
      << Err();
  EXPECT_EQ(Slurp(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(dir_ / "site" / "rtfimg1.png"));
  // The link was replaced by a plain file holding the picture's one zero byte.
  EXPECT_EQ(Slurp(dir_ / "site" / "rtfimg1.png"), std::string(1, '\0'));
  EXPECT_NE(Slurp(dir_ / "site" / "out.html").find("rtfimg1.png"), std::string::npos);
}

TEST_F(Tool, ImageFolderIsEncodedInTheLink) {
  const fs::path input = Write("in.rtf", "{\\rtf1{\\pict\\pngblip 00}}");
  // The single quotes keep the blanks and symbols together for the shell. The link percent-encodes
  // blank, "#", "%" and "?", while the folder on disk keeps its raw name.
  EXPECT_EQ(Run("--base-dir " + dir_.string() + " --image-folder 'a #%?b' " + input.string()), 0) << Err();
  EXPECT_NE(Out().find("<img src=\"a%20%23%25%3Fb/rtfimg1.png\" />"), std::string::npos) << Out();
  EXPECT_TRUE(fs::exists(dir_ / "a #%?b" / "rtfimg1.png"));
}

TEST_F(Tool, OutOfMemoryIsNoUsageError) {
#ifdef RTF2HTML_TOOL_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory needs more than the limit";
#endif
  std::string big = "{\\rtf1 ";
  // 2,000,000 small groups. Under "ulimit -v 50000" (in KiB), the run must fail with exit 1 and
  // the memory message, not the usage status 2.
  for (int i = 0; i < 2'000'000; ++i) big += "{\\b x}";  // a group costs memory of its own
  const fs::path input = Write("big.rtf", big + "}");
  EXPECT_EQ(Run(input.string(), "ulimit -v 50000; "), 1);
  EXPECT_EQ(Err(), "rtf2html: out of memory\n");
}

TEST_F(Tool, Utf8ReadsTheDocumentsCodePage) {
  const fs::path russian = Write("ru.rtf", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\xe2\\u1077?}");
  EXPECT_EQ(Run("--utf8 " + russian.string()), 0) << Err();
  EXPECT_EQ(Out(), "<html><head><meta charset=\"utf-8\"></head><div style=\" text-align: left;\">"
                   "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2&#1077;</div></html>");
  EXPECT_EQ(Run(russian.string()), 0);  // without the flag, the code page's own bytes
  EXPECT_EQ(Out(), "<html><div style=\" text-align: left;\">\xCF\xF0\xE8\xE2&#1077;</div></html>");

  // "\'e9" becomes the two UTF-8 bytes C3 A9 under the Western code page.
  const fs::path western = Write("en.rtf", "{\\rtf1 caf\\'e9}");  // no code page named: Western
  EXPECT_EQ(Run("--utf8 " + western.string()), 0) << Err();
  EXPECT_NE(Out().find("caf\xC3\xA9"), std::string::npos) << Out();
}

}  // namespace
