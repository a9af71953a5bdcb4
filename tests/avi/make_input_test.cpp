// orbuno-avi make over inputs as they come from users' devices and
// downloads: a video cut short, a picture too large to decode, pixels whose
// shape the file and the video state differently, a file named like a
// protocol. And what it shows while it works.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "make_clip_fixture.h"

namespace orbuno::testing {
namespace {

TEST_F(MakeClipTest, ATruncatedVideoGivesThePicturesBeforeTheCutOnAnyNumberOfCores) {
  // A hundred pictures that all differ, the index first, as a download
  // that stopped halfway leaves it. Picture n has a square in its middle
  // of the grey PatchGrey(n).
  auto PatchGrey = [](int n) { return 30 + 4 * (n % 50); };
  VideoInput video = HdVideo();
  video.width = 320, video.height = 180, video.fps = 25, video.frames = 100;
  video.picture = [&](int n, int x, int y) -> Rgb {
    const auto grey = std::uint8_t(PatchGrey(n));
    if (x >= 110 && x < 210 && y >= 40 && y < 140) return {grey, grey, grey};
    return {std::uint8_t(x + 4 * n), std::uint8_t(y - 3 * n), std::uint8_t((x ^ y) + n)};
  };
  video.faststart = true;
  video.sound = false;
  const std::string input = Path("cut.mp4");
  WriteMp4(input, video);
  std::filesystem::resize_file(input, std::filesystem::file_size(input) / 2);

  const ToolRun all = RunAvi({"make", input, Path("all.avi")});
  ASSERT_EQ(all.status, 0) << all.err;
  std::smatch lost;
  ASSERT_TRUE(std::regex_search(
      all.err, lost, std::regex("cut.mp4: ([0-9]+) of its 100 pictures cannot be decoded \\(the file ends early\\)\n")))
      << all.err;
  const int pictures = 100 - std::stoi(lost[1]);
  EXPECT_GT(pictures, 25);
  EXPECT_LT(pictures, 75);
  // The clip lasts as long as the pictures read.
  EXPECT_EQ(Fields(all.out).at("frames"), std::to_string(int(std::ceil(pictures * 15 / 25.0))));

  const ToolRun one = RunAvi({"make", input, Path("one.avi")}, "taskset -c 0");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, all.err);
  EXPECT_EQ(ReadAll(Path("one.avi")), ReadAll(Path("all.avi")));

  // Asked for longer, the clip holds the last picture read.
  const ToolRun held = RunAvi({"make", input, Path("held.avi"), "--seconds", "5", "--codec", "rgb8"});
  ASSERT_EQ(held.status, 0) << held.err;
  EXPECT_EQ(Fields(held.out).at("frames"), "75");
  ClipReader reader(Path("held.avi"));
  const int last = int(std::ceil(pictures * 15 / 25.0)) - 1;
  EXPECT_LT(Mean(reader.Frame(last - 1), 120, 120, 280, 280)[1], PatchGrey(pictures - 1) - 3);
  for (int n : {last, 74}) EXPECT_NEAR(Mean(reader.Frame(n), 120, 120, 280, 280)[1], PatchGrey(pictures - 1), 2) << n;
}

TEST_F(MakeClipTest, APictureTooLargeToDecodeIsRefusedBeforeItIsAllocatedInTheMakersWords) {
  // Small PNGs whose headers say more: 384 MB decoded at 16 bits a colour,
  // more pixels than the maker reads at 8.
  const struct {
    bool sixteenBits;
    std::uint8_t width[4];
    const char* refusal;
  } pictures[] = {
      {true, {0, 0, 0x20, 0}, "large.png: one picture of 8192 x 8192 pixels in rgb48be takes more than the 256 MB"},
      {false, {0, 0, 0x20, 0x08},
       "large.png: its pictures are 8200 x 8192, more than the 8192 x 8192 pixels the maker reads\n"},
  };
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.refusal);
    const std::string png = Path("small.png");
    WritePng(png, 40, 40, [](int, int, int) -> Rgb { return {1, 2, 3}; }, picture.sixteenBits);
    std::string bytes = ReadAll(png);
    const char height[4] = {0, 0, 0x20, 0};
    bytes.replace(16, 4, reinterpret_cast<const char*>(picture.width), 4);
    bytes.replace(20, 4, height, 4);
    const std::string input = Path("large.png");
    std::ofstream(input, std::ios::binary) << bytes;
    // With room for less than that picture beside the program itself (but
    // for AddressSanitizer, whose shadow alone takes terabytes of address
    // space).
#if defined(__SANITIZE_ADDRESS__)
    const std::string room;
#else
    const std::string room = "ulimit -v 700000 &&";
#endif
    const ToolRun run = RunAvi({"make", input, Path("clip.avi")}, room);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(picture.refusal), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("clip.avi")));
  }
}

// A picture whose data the decoder refuses: the reason is the library's
// last word on one line, and no clip is written.
TEST_F(MakeClipTest, AnInputWithNoPictureThatDecodesSaysWhy) {
  const std::string input = Path("broken.png");
  WritePng(input, 40, 40, [](int x, int y, int) -> Rgb { return {std::uint8_t(x), std::uint8_t(y), 3}; });
  std::string bytes = ReadAll(input);
  const std::size_t data = bytes.find("IDAT");
  ASSERT_NE(data, std::string::npos);
  for (std::size_t i = data + 6; i < data + 40; ++i) bytes[i] = char(0xFF);  // past the zlib header
  std::ofstream(input, std::ios::binary) << bytes;
  const ToolRun run = RunAvi({"make", input, Path("clip.avi")});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(std::regex_match(run.err, std::regex("orbuno-avi: .*broken\\.png: has no picture that can be decoded \\([^\n]+\\)\n")))
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(Path("clip.avi")));
}

TEST_F(MakeClipTest, PixelsHaveTheShapeTheFileStatesElseTheVideos) {
  // A black band 40 pixels wide in the middle of a white picture 180 high:
  // 89 of the clip's pixels wide for square pixels.
  const struct {
    Ratio stream, file;
    int width;
  } shapes[] = {
      {{1, 1}, {4, 3}, 119},   // square in the video, 4:3 in the file (a copy with a new aspect)
      {{12, 11}, {1, 1}, 89},  // 12:11 in the video, square in the file (an old phone's 3GP)
      {{12, 11}, {}, 97},      // the video's own where the file follows it
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.stream.num) + ":" + std::to_string(shape.stream.den) + " in the file " +
                 std::to_string(shape.file.num) + ":" + std::to_string(shape.file.den));
    VideoInput video{320, 180, 10, 2, [](int, int x, int) -> Rgb {
                       return x >= 140 && x < 180 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
                     }};
    video.streamAspect = shape.stream;
    video.containerAspect = shape.file;
    const std::string input = Path("shape.mp4"), clip = Path("shape.avi");
    WriteMp4(input, video);
    ASSERT_EQ(RunAvi({"make", input, clip, "--codec", "rgb8"}).status, 0);
    const Bitmap frame = ClipReader(clip).Frame(0);
    int dark = 0;
    for (int x = 0; x < 400; ++x) dark += Mean(frame, x, 150, x + 1, 250)[0] < 128;
    EXPECT_NEAR(dark, shape.width, 3);
  }
}

TEST_F(MakeClipTest, AFileNamedLikeAProtocolIsReadAsAFile) {
  WriteMp4(Path("take:2.mp4"), SampleVideo());
  WriteToneWav(Path("tone:1.wav"));
  const ToolRun run = RunAvi({"make", "take:2.mp4", "clip.avi", "--sound", "tone:1.wav"}, "cd '" + Dir().string() + "' &&");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Fields(run.out).at("frames"), "15");
  EXPECT_EQ(Fields(run.out).at("audio_samples"), "2205");  // the tone's 0.1 s, not the video's sound
  // What names no file still goes to FFmpeg as it is, protocols and all.
  const ToolRun missing = RunAvi({"make", "take:3.mp4", "clip3.avi"}, "cd '" + Dir().string() + "' &&");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("take:3.mp4: cannot be read: Protocol not found"), std::string::npos) << missing.err;
}

// The text a run writes on a terminal (stdout and stderr alike).
std::string RunOnTerminal(const std::vector<std::string>& args) {
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    std::vector<char*> argv{const_cast<char*>(ORBUNO_AVI_EXE)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);)
    if (got > 0) text.append(buffer, std::size_t(got));
  ::close(terminal);
  ::waitpid(child, nullptr, 0);
  return text;
}

TEST_F(MakeClipTest, ProgressIsShownOnATerminalOnly) {
  const std::string input = Path("sample.mp4");
  WriteMp4(input, SampleVideo());
  const ToolRun piped = RunAvi({"make", input, Path("piped.avi")});
  ASSERT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");

  const std::string shown = RunOnTerminal({"make", input, Path("shown.avi")});
  EXPECT_NE(shown.find("\rpicture 1 of 15"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\rpicture 15 of 15\r\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("frames=15"), std::string::npos) << shown;
}

}  // namespace
}  // namespace orbuno::testing
