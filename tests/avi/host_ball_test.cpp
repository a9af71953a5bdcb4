// orbuno-host with the animated answer, end to end over the shipped clip:
// the ball's picture is the clip's last frame with the answer written in
// white in its rectangle, and the wave device played the clip's sound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/avi.h"
#include "platform/imaging/imaging.h"
#include "ball_picture.h"
#include "test_files.h"

namespace orbuno {
namespace {

namespace fs = std::filesystem;
using namespace platform;

using testing::ReadAll;

class HostBall : public ::testing::Test {
 protected:
  HostBall() : dir(fs::temp_directory_path() / ("orbuno-ball-" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
  }
  ~HostBall() override { fs::remove_all(dir); }

  std::pair<int, std::string> Host(const std::string& args) {
    const std::string command = std::string(ORBUNO_HOST_EXE) + " --plugin " + ORBUNO_BIN_DIR + " --settings " +
                                (dir / "settings.txt").string() + " " + args + " 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), got);
    return {WEXITSTATUS(pclose(pipe)), out};
  }

  fs::path dir;
};

TEST_F(HostBall, AnAnimatedAskShowsTheAnswerOnTheLastFrameWithTheClipsSound) {
  ASSERT_EQ(Host("start").first, 0);
  ASSERT_EQ(Host("settings set animated=1 pause=0 write_log=0").first, 0);
  const fs::path shot = dir / "ball.png", sound = dir / "ball.wav";
  const auto [code, out] = Host("--screenshot " + shot.string() + " --sound-out " + sound.string() + " ask Well?");
  ASSERT_EQ(code, 0) << out;
  ASSERT_EQ(out.rfind("The Orbuno: ", 0), 0u) << out;

  // The picture: the last frame everywhere on the ball but the answer's rectangle.
  const std::string png = ReadAll(shot);
  const Bitmap picture = DecodePng({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
  ASSERT_EQ(picture.width, 400);
  ASSERT_EQ(picture.height, 400);
  auto file = DefaultAviServices().Open(std::string(ORBUNO_BIN_DIR) + "/Orbuno.avi");
  ASSERT_TRUE(file);
  auto video = file->GetStream(kStreamTypeVideo);
  const int frames = video->Info().length;
  const Bitmap last = DecodeDib(video->GetFrameOpen()->GetFrame(frames - 1));
  const testing::BallComparison ball = testing::CompareBallWithFrame(picture, last);
  EXPECT_EQ(ball.differ, 0);
  EXPECT_GT(ball.white, 5) << "the answer in white";

  // The sound: the clip's samples from frame 0 to the frame count.
  const std::string wav = ReadAll(sound);
  ASSERT_GT(wav.size(), 44u);
  const std::size_t data = wav.find("data");
  ASSERT_NE(data, std::string::npos);
  auto audio = file->GetStream(kStreamTypeAudio);
  const std::int32_t end = audio->TimeToSample(video->SampleToTime(frames));
  std::vector<std::uint8_t> expected(std::size_t(end) * 2);
  std::int32_t bytes = 0, samples = 0;
  ASSERT_TRUE(audio->Read(0, end, expected.data(), std::int32_t(expected.size()), bytes, samples));
  EXPECT_EQ(wav.substr(data + 8), std::string(expected.begin(), expected.end()));
}

// A sound or a picture that cannot be written: the answer is shown, the
// plug-in finished and its settings kept; a sound not written is exit 1, a
// picture not written exit 6.
TEST_F(HostBall, OutputsThatCannotBeWrittenEndTheRunNormallyWithTheirStatus) {
  ASSERT_EQ(Host("start").first, 0);
  ASSERT_EQ(Host("settings set animated=1 pause=0 write_log=0").first, 0);
  const std::string settings = ReadAll(dir / "settings.txt");
  struct Case {
    std::string options;
    int status;
  };
  for (const Case& c : {Case{"--sound-out /dev/null", 1}, Case{"--sound-out " + dir.string(), 1},
                        Case{"--screenshot " + (dir / "missing" / "ball.png").string(), 6}}) {
    SCOPED_TRACE(c.options);
    const auto [code, out] = Host(c.options + " ask Well?");
    EXPECT_EQ(code, c.status);
    EXPECT_EQ(out.rfind("The Orbuno: ", 0), 0u) << out;
    EXPECT_EQ(ReadAll(dir / "settings.txt"), settings) << "the plug-in finished and its settings were kept";
  }
}

// The ball stays blank over a clip it cannot play, as the plug-in shows no
// text; the host tells why it has no answer. A copy of the host and the
// plug-in beside a junk clip, without the clip reader, and with a pipe in
// the reader's place, which is never waited for.
TEST_F(HostBall, AnAnimatedAskOverAClipThatCannotBePlayedTellsWhy) {
  const fs::path bin = ORBUNO_BIN_DIR, tool = dir / "tool";
  fs::create_directories(tool);
  for (const char* name : {"orbuno-host", "liborbuno_platform.so", "liborbuno_clips.so", "Orbuno.so",
                           "Translations.ini", "orbuno.ico", "Orbuno.avi", "images", "dict"})
    fs::copy(bin / name, tool / name, fs::copy_options::recursive);
  const fs::path clip = tool / "Orbuno.avi", module = tool / "liborbuno_clips.so";
  auto host = [&](const std::string& args) {
    const std::string command = "timeout 120 " + (tool / "orbuno-host").string() + " --plugin " + tool.string() +
                                " --settings " + (dir / "settings.txt").string() + " " + args + " >" +
                                (dir / "stdout.txt").string() + " 2>" + (dir / "stderr.txt").string();
    const int status = std::system(command.c_str());
    return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(dir / "stderr.txt")};
  };
  ASSERT_EQ(host("settings set animated=1 pause=0").first, 0);
  const std::string refused = "orbuno-host: " + clip.string() + ": cannot be played: the file cannot be opened";
  const std::string noReader = refused + " (the clip reader cannot be loaded: " + module.string();
  struct Case {
    std::function<void()> damage;
    std::string told;
  };
  const Case cases[] = {
      {[&] { std::ofstream(clip, std::ios::binary) << std::string(4096, 'x'); }, refused},
      {[&] { fs::copy_file(bin / "Orbuno.avi", clip, fs::copy_options::overwrite_existing), fs::remove(module); },
       noReader + ": cannot open shared object file: No such file or directory)\n"},
      {[&] { ASSERT_EQ(::mkfifo(module.c_str(), 0600), 0); }, noReader + " is not a regular file)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    c.damage();
    const auto [code, told] = host("ask Well?");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(told.rfind(c.told, 0), 0u) << told;
    EXPECT_EQ(ReadAll(dir / "stdout.txt"), "");
  }

  // Without a clip the plug-in answers in a fading window after its pause:
  // no ball, nothing to tell.
  fs::remove(clip);
  ASSERT_EQ(host("settings set pause=300").first, 0);
  const auto [code, told] = host("ask Well?");
  EXPECT_EQ(code, 0) << told;
  EXPECT_EQ(told.find("cannot be played"), std::string::npos) << told;
  EXPECT_EQ(ReadAll(dir / "stdout.txt").rfind("The Orbuno: ", 0), 0u);
}

}  // namespace
}  // namespace orbuno
