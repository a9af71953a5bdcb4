// orbuno-avi make never replaces its own input, its sound, or anything but a
// regular file, whatever the names, and writes nothing to standard output;
// the target, and whether its folder takes a new file, is told before the
// input is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "make_clip_fixture.h"

namespace orbuno::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(MakeClipTest, TargetsThatAreNoFileOrAnInputAreRefused) {
  const std::string input = Path("holiday.mp4"), tone = Path("tone.wav"), missing = Path("missing.mp4");
  WriteMp4(input, SampleVideo());
  WriteToneWav(tone);
  const std::string video = ReadAll(input), sound = ReadAll(tone);
  fs::create_hard_link(input, Path("hard.avi"));
  fs::create_directories(Path("folder"));
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0666), 0);
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const auto inputOf = [](const std::string& out, const std::string& in) {
    return "Cannot write file \"" + out + "\": it is the input \"" + in + "\"";
  };
  std::vector<Case> cases = {
      {{input, input}, inputOf(input, input)},
      {{input, Path("hard.avi")}, inputOf(Path("hard.avi"), input)},
      {{input, Path("folder/../holiday.mp4")}, inputOf(Path("folder/../holiday.mp4"), input)},
      {{input, tone, "--sound", tone}, inputOf(tone, tone)},
      // Named for FFmpeg's file protocol, which opens the file after "file:".
      {{"file:" + input, input}, inputOf(input, input)},
      {{"file:holiday.mp4", "holiday.mp4"}, inputOf("holiday.mp4", "holiday.mp4")},
      {{input, tone, "--sound", "file:" + tone}, inputOf(tone, tone)},
      // Told before the input is read: a missing one is not named.
      {{missing, Path("nodir/out.avi")},
       "Cannot create file \"" + Path("nodir/out.avi") + "\": No such file or directory"},
      {{missing, Path("pipe")}, "Cannot write file \"" + Path("pipe") + "\": it is a pipe"},
      {{missing, Path("folder")}, "Cannot write file \"" + Path("folder") + "\": it is a folder"},
  };
  if (::geteuid() == 0) {  // as CI runs: `mknod null c 1 3`
    ASSERT_EQ(::mknod(Path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    cases.push_back({{missing, Path("null")}, "Cannot write file \"" + Path("null") + "\": it is a device"});
  } else {
    std::printf("device nodes need root: the device case is not run\n");
  }
  for (const Case& c : cases) {
    std::vector<std::string> args{"make"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunAvi(args, "cd '" + Dir().string() + "' &&");
    EXPECT_EQ(run.status, 1) << c.error;
    EXPECT_EQ(run.err, "orbuno-avi: " + c.error + "\n");
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  const ToolRun toStandardOutput = RunAvi({"make", input, "-"}, "cd '" + Dir().string() + "' &&");
  EXPECT_EQ(toStandardOutput.status, 2);
  EXPECT_TRUE(toStandardOutput.err.starts_with(
      "orbuno-avi: the clip is not written to standard output: name a file for OUT.avi\n"))
      << toStandardOutput.err;
  EXPECT_FALSE(fs::exists(Path("-")));
  EXPECT_FALSE(fs::exists(Path("nodir")));
  EXPECT_EQ(ReadAll(input), video);
  EXPECT_EQ(ReadAll(tone), sound);
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));
  if (::geteuid() == 0) {
    EXPECT_TRUE(fs::is_character_file(Path("null")));
  }
}

}  // namespace
}  // namespace orbuno::testing
