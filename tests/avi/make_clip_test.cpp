// orbuno-avi make as a user runs it, over inputs that FFmpeg's encoders
// write here: an MP4 with sound, an animated GIF and a still PNG. The clips
// are read back through the player's own clip services.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <filesystem>
#include <map>

#include "make_clip_fixture.h"

namespace orbuno::testing {
namespace {

TEST_F(MakeClipTest, AnMp4WithSoundInEachCodec) {
  const std::string input = Path("sample.mp4");
  WriteMp4(input, SampleVideo());
  // The codec, and how far its colours may stray from the input's: five
  // bits and the encoder's own rounding a step lower; 256 dithered colours.
  const std::pair<const char*, int> codecs[] = {{"msvideo1", 16}, {"rgb8", 12}};
  for (const auto& [codec, tolerance] : codecs) {
    SCOPED_TRACE(codec);
    const std::string clip = Path(std::string(codec) + ".avi");
    const ToolRun made = RunAvi({"make", input, clip, "--codec", codec});
    ASSERT_EQ(made.status, 0) << made.err;
    const auto summary = Fields(made.out);
    EXPECT_EQ(summary.at("codec"), codec);
    EXPECT_EQ(summary.at("frames"), "15");  // one second at 15 a second
    EXPECT_EQ(summary.at("audio_samples"), "22050");

    const auto info = Fields(RunAvi({"info", clip}).out);
    EXPECT_EQ(info.at("frames"), "15");
    EXPECT_EQ(info.at("width"), "400");
    EXPECT_EQ(info.at("height"), "400");
    EXPECT_EQ(info.at("period_ms"), "67");
    EXPECT_EQ(info.at("period_ms"), summary.at("period_ms"));
    EXPECT_EQ(info.at("audio_format"), "1");
    EXPECT_EQ(info.at("audio_channels"), "1");
    EXPECT_EQ(info.at("audio_rate"), "22050");
    EXPECT_EQ(info.at("audio_bits"), "16");

    ClipReader reader(clip);
    for (int n : {0, 7, 14}) {
      SCOPED_TRACE("frame " + std::to_string(n));
      const Bitmap frame = reader.Frame(n);
      // Picture n of the clip shows the input's picture at n / 15 seconds.
      const int grey = SampleGrey(n * 20 / 15);
      const Rgb middle = Mean(frame, 150, 250, 250, 350);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(middle[c], grey, tolerance);
      // Upright, and the red sides cut away: the white band is on top
      // (30 of 180 rows: 66 of 400) and both edges are grey, not red.
      EXPECT_GT(Mean(frame, 100, 5, 300, 55)[1], 200);
      for (int x : {0, 392}) {
        const Rgb edge = Mean(frame, x, 100, x + 8, 390);
        EXPECT_NEAR(edge[0], edge[1], tolerance) << "at x " << x;
      }
    }

    // The sound: the input's 440 Hz tone, mixed down to one channel.
    const std::vector<std::int16_t> sound = reader.Sound();
    ASSERT_EQ(sound.size(), 22050u);
    int crossings = 0;
    double energy = 0;
    for (std::size_t i = 1000; i < 21000; ++i) {
      crossings += (sound[i - 1] < 0) != (sound[i] < 0);
      energy += double(sound[i]) * sound[i];
    }
    EXPECT_NEAR(crossings, 2.0 * kToneHz * 20000 / 22050, 8);
    EXPECT_NEAR(std::sqrt(energy / 20000) / 32768, 0.5 / std::sqrt(2.0), 0.05);
  }
}

TEST_F(MakeClipTest, AVideoStoredOnItsSideIsTurnedAsItIsShown) {
  // Where the sample's white top band shows after the turn a player gives it.
  const struct {
    int rotation;
    int left, top, right, bottom;
  } turns[] = {{90, 345, 100, 395, 300}, {180, 100, 345, 300, 395}, {270, 5, 100, 55, 300}};
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.rotation);
    VideoInput video = SampleVideo();
    video.rotation = turn.rotation;
    video.sound = false;
    const std::string input = Path("turned.mp4"), clip = Path("turned.avi");
    WriteMp4(input, video);
    ASSERT_EQ(RunAvi({"make", input, clip, "--seconds", "0.2", "--codec", "rgb8"}).status, 0);
    const Bitmap frame = ClipReader(clip).Frame(0);
    EXPECT_GT(Mean(frame, turn.left, turn.top, turn.right, turn.bottom)[1], 200);
    EXPECT_LT(Mean(frame, 100, 5, 300, 55)[1], 100) << "the top is not white";
  }
}

TEST_F(MakeClipTest, AnAnimatedGifKeepsEachPicturesTime) {
  const std::string input = Path("colours.gif");
  // Tall: the top and bottom are cut.
  WriteGif(input, 120, 200, {{{255, 0, 0}, 10}, {{0, 255, 0}, 30}, {{0, 0, 255}, 20}});
  const std::string clip = Path("colours.avi");
  const ToolRun made = RunAvi({"make", input, clip, "--fps", "10"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(Fields(made.out).at("audio"), "0");
  const auto info = Fields(RunAvi({"info", clip}).out);
  EXPECT_EQ(info.at("frames"), "6");
  EXPECT_EQ(info.at("period_ms"), "100");
  EXPECT_EQ(info.at("audio"), "0");
  ClipReader reader(clip);
  const char expected[] = "RGGGBB";
  for (int n = 0; n < 6; ++n) {
    const Rgb colour = Mean(reader.Frame(n), 0, 0, 400, 400);
    const char shown = colour[0] > 200 ? 'R' : colour[1] > 200 ? 'G' : colour[2] > 200 ? 'B' : '?';
    EXPECT_EQ(shown, expected[n]) << "frame " << n;
  }
}

TEST_F(MakeClipTest, AStillPictureIsCutToItsMiddleAndCanBeHeldWithADarkenedEnd) {
  const std::string input = Path("still.png");
  // Wide: green sides, a white top half and a blue bottom half between them.
  WritePng(input, 600, 300, [](int, int x, int y) -> Rgb {
    if (x < 150 || x >= 450) return {0, 200, 0};
    return y < 150 ? Rgb{255, 255, 255} : Rgb{0, 0, 255};
  });
  for (const char* codec : {"rgb8", "msvideo1", "cinepak"}) {
    SCOPED_TRACE(codec);
    const std::string one = Path(std::string("one-") + codec + ".avi");
    ASSERT_EQ(RunAvi({"make", input, one, "--codec", codec}).status, 0);
    EXPECT_EQ(Fields(RunAvi({"info", one}).out).at("frames"), "1");
    const Bitmap frame = ClipReader(one).Frame(0);
    EXPECT_GT(Mean(frame, 0, 0, 400, 190)[0], 240) << "white on top";
    EXPECT_LT(Mean(frame, 0, 210, 400, 400)[0], 15) << "blue below";
    EXPECT_GT(Mean(frame, 0, 210, 400, 400)[2], 240) << "blue below";
    for (int x : {0, 399}) EXPECT_LT(Mean(frame, x, 0, x + 1, 400)[1], 140) << "no green side at " << x;
  }

  const std::string held = Path("held.avi");
  const ToolRun made = RunAvi({"make", input, held, "--seconds", "2", "--fps", "10", "--darken-last", "--codec", "rgb8"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(Fields(made.out).at("frames"), "20");
  // Uncompressed pictures lie in chunks of DIB bits, as Windows reads them.
  const std::string bytes = ReadAll(held);
  const std::size_t movi = bytes.find("movi");
  ASSERT_NE(movi, std::string::npos);
  EXPECT_EQ(bytes.find("00dc", movi), std::string::npos);
  EXPECT_NE(bytes.find("00db", movi), std::string::npos);
  ClipReader reader(held);
  const Bitmap before = reader.Frame(18), last = reader.Frame(19);
  // The answer's rectangle (140, 160)-(260, 250) is darker on the last picture only.
  const Rgb inBefore = Mean(before, 145, 165, 255, 245), inLast = Mean(last, 145, 165, 255, 245);
  EXPECT_LT(inLast[0] + inLast[1] + inLast[2], (inBefore[0] + inBefore[1] + inBefore[2]) / 2);
  EXPECT_EQ(Mean(last, 0, 0, 130, 400), Mean(before, 0, 0, 130, 400));
}

TEST_F(MakeClipTest, FailuresSayWhyAndLeaveTheTargetAsItWas) {
  const std::string png = Path("still.png");
  WritePng(png, 40, 40, [](int, int, int) -> Rgb { return {1, 2, 3}; });
  const std::string text = Path("notes.txt");
  std::ofstream(text) << "not a picture\n";
  // A PNG whose header claims 20000 x 20000 pixels.
  std::string liar = ReadAll(png);
  const char huge[8] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
  liar.replace(16, 8, huge, 8);
  const std::string large = Path("large.png");
  std::ofstream(large, std::ios::binary) << liar;
  const std::string target = Path("target.avi");
  std::ofstream(target) << "the clip that was there";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{Path("missing.mp4"), target}, "missing.mp4: cannot be read"},
      {{text, target}, "notes.txt: cannot be read"},
      {{Path("tone.wav"), target}, "tone.wav: has no video"},
      {{png, target, "--sound", png}, "still.png: has no sound"},
      {{large, target}, "large.png"},
      {{png, Path("no-such-folder/clip.avi")}, "no-such-folder/clip.avi"},
  };
  WriteToneWav(Path("tone.wav"));
  for (const Case& c : cases) {
    std::vector<std::string> args{"make"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunAvi(args);
    EXPECT_EQ(run.status, 1) << c.error;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  EXPECT_EQ(ReadAll(target), "the clip that was there");
  EXPECT_FALSE(std::filesystem::exists(Path("no-such-folder")));
  // Nothing was left beside the files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir()), {}), 5);
}

// Interrupted while it writes the clip aside, the maker leaves nothing of
// its own and ends by the signal.
TEST_F(MakeClipTest, AnInterruptedMakerLeavesNothingOfItsOwn) {
  const std::string png = Path("still.png");
  WritePng(png, 40, 40, [](int x, int y, int) -> Rgb { return {std::uint8_t(x * 6), std::uint8_t(y * 6), 9}; });
  const auto aside = [this] {
    for (const auto& entry : std::filesystem::directory_iterator(Dir()))
      if (entry.path().filename().string().starts_with(".orbuno-")) return true;
    return false;
  };
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Ten seconds of uncompressed pictures: 40 MB to write.
      const std::string command = std::string("exec ") + ORBUNO_AVI_EXE + " make " + png + " " + Path("clip.avi") +
                                  " --seconds 10 --fps 25 --codec rgb8 >/dev/null 2>&1";
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(98);
    }
    int status = 0;
    bool writing = false;
    while (!(writing = aside()) && ::waitpid(child, &status, WNOHANG) == 0) ::usleep(100);
    if (!writing) GTEST_SKIP() << "the maker was done before it could be interrupted";
    ::kill(child, signal);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_FALSE(aside()) << signal;
    EXPECT_FALSE(std::filesystem::exists(Path("clip.avi")));
  }
}

TEST_F(MakeClipTest, UsageErrorsAndTheHelp) {
  const std::vector<std::vector<std::string>> wrong = {
      {"make"},
      {"make", "in.mp4"},
      {"make", "in.mp4", "out.avi", "--fps", "9"},
      {"make", "in.mp4", "out.avi", "--fps", "26"},
      {"make", "in.mp4", "out.avi", "--fps", "15.5"},
      {"make", "in.mp4", "out.avi", "--seconds", "10.5"},
      {"make", "in.mp4", "out.avi", "--seconds", "0"},
      {"make", "in.mp4", "out.avi", "--seconds", "nan"},
      {"make", "in.mp4", "out.avi", "--codec", "h264"},
      {"make", "in.mp4", "out.avi", "--sound"},
      {"make", "in.mp4", "out.avi", "--loud"},
  };
  for (const auto& args : wrong) {
    const ToolRun run = RunAvi(args);
    EXPECT_EQ(run.status, 2) << args.back();
    EXPECT_NE(run.err.find("usage: orbuno-avi make"), std::string::npos);
  }
  const ToolRun help = RunAvi({"make", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("(140, 160) to (260, 250)"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--darken-last"), std::string::npos);
}

}  // namespace
}  // namespace orbuno::testing
