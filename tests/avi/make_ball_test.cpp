// Clips that orbuno-avi make wrote, played by the plug-in in an animated
// ask through orbuno-host: the ball's picture is the clip's last frame with
// the answer in its rectangle, and the wave device played the clip's sound.
#include <cstdlib>

#include "ball_picture.h"
#include "make_clip_fixture.h"

namespace orbuno::testing {
namespace {

namespace fs = std::filesystem;

class MakeBallTest : public MakeClipTest {
 protected:
  // An installation of the plug-in with `clip` as its ball.
  void Install(const std::string& clip) {
    const fs::path plugin = Dir() / "plugin";
    fs::remove_all(plugin);
    fs::create_directories(plugin);
    for (const char* name : {"Orbuno.so", "Translations.ini", "orbuno.ico", "images", "dict"})
      fs::copy(fs::path(ORBUNO_BIN_DIR) / name, plugin / name, fs::copy_options::recursive);
    fs::copy_file(clip, plugin / "Orbuno.avi");
  }

  int Host(const std::string& args) {
    const std::string command = std::string(ORBUNO_HOST_EXE) + " --plugin '" + Path("plugin") + "' --settings '" +
                                Path("settings.txt") + "' " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(MakeBallTest, MadeClipsPlayInAnAnimatedAsk) {
  const std::string mp4 = Path("sample.mp4"), gif = Path("colours.gif"), png = Path("still.png");
  WriteMp4(mp4, SampleVideo());
  WriteGif(gif, 300, 200, {{{250, 250, 0}, 20}, {{0, 120, 250}, 20}});
  WritePng(png, 500, 500, [](int, int x, int y) -> Rgb { return {std::uint8_t(x / 2), std::uint8_t(y / 2), 90}; });
  for (const std::string& input : {mp4, gif, png}) {
    SCOPED_TRACE(input);
    const std::string clip = Path("clip.avi");
    ASSERT_EQ(RunAvi({"make", input, clip, "--darken-last"}).status, 0);
    Install(clip);
    ASSERT_EQ(Host("start"), 0);
    ASSERT_EQ(Host("settings set animated=1 pause=0 write_log=0"), 0);
    const std::string shot = Path("ball.png"), sound = Path("ball.wav");
    fs::remove(sound);
    ASSERT_EQ(Host("--screenshot '" + shot + "' --sound-out '" + sound + "' ask Well?"), 0);

    // The picture: the last frame everywhere on the ball but the answer's
    // rectangle, where the answer is written in white.
    const std::string bytes = ReadAll(shot);
    const Bitmap picture = platform::DecodePng({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_EQ(picture.width, 400);
    ClipReader reader(clip);
    const Bitmap last = reader.Frame(reader.Frames() - 1);
    const BallComparison ball = CompareBallWithFrame(picture, last);
    EXPECT_EQ(ball.differ, 0);
    EXPECT_GT(ball.white, 5) << "the answer in white on the darkened rectangle";

    // The sound: all of the clip's, or none.
    const std::vector<std::int16_t> samples = reader.Sound();
    const std::string wav = ReadAll(sound);
    const std::size_t data = wav.find("data");
    const std::string played = data == std::string::npos ? "" : wav.substr(data + 8);
    EXPECT_EQ(played, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
    EXPECT_EQ(samples.empty(), input != mp4);
  }
}

}  // namespace
}  // namespace orbuno::testing
