// orbuno-avi make gives the same clip on every run and on any number of
// cores, damaged input too: videos of the codecs phones and cameras write,
// made with FFmpeg's encoders, their pictures' bits flipped at random.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "make_clip_fixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace orbuno::testing {
namespace {

// `count` bits flipped at random between a tenth and four fifths of the
// file: in its pictures, before an MP4's index at the end.
void FlipBits(const std::string& path, std::mt19937& random, int count) {
  std::string bytes = ReadAll(path);
  std::uniform_int_distribution<std::size_t> at(bytes.size() / 10, bytes.size() * 4 / 5);
  std::uniform_int_distribution<int> bit(0, 7);
  for (int i = 0; i < count; ++i) bytes[at(random)] ^= char(1 << bit(random));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(MakeClipTest, DamagedVideoGivesTheSameClipOnEveryRunOnOneCoreOrAll) {
  // Pictures of several rows, which decoders work on in parallel when let;
  // H.264 in slices, as phones write it.
  const struct {
    const char* name;
    SmallVideo video;
  } kinds[] = {
      {"h264.mp4", {"libx264", "mp4", 640, 360, 40, false, 8}},
      {"hevc.mp4", {"libx265", "mp4", 640, 360, 40}},
      {"mpeg4.avi", {"mpeg4", "avi", 640, 360, 40}},
      {"vp9.webm", {"libvpx-vp9", "webm", 640, 360, 40}},
  };
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    if (!avcodec_find_encoder_by_name(kind.video.encoder)) continue;
    const std::string input = Path(kind.name);
    WriteSmallVideo(input, kind.video);
    FlipBits(input, random, 40);
    // Each run's exit status, what it said and the clip it made.
    std::set<std::string> outcomes;
    for (const std::string before : {"", "taskset -c 0"})
      for (int run = 0; run < 4; ++run) {
        std::filesystem::remove(Path("clip.avi"));
        const ToolRun made = RunAvi({"make", input, Path("clip.avi")}, before);
        const std::string clip = std::filesystem::exists(Path("clip.avi")) ? ReadAll(Path("clip.avi")) : "";
        outcomes.insert(std::to_string(made.status) + "\n" + made.err + made.out + clip);
      }
    EXPECT_EQ(outcomes.size(), 1u);
  }
}

}  // namespace
}  // namespace orbuno::testing
