// orbuno-avi make over the sound codecs phones and cameras store, and over
// one the maker does not read on either system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "make_clip_fixture.h"

namespace orbuno::testing {
namespace {

// Two seconds of sound in each codec come into the clip whole (the clip's
// 22,050 samples a second), and they are not silence.
TEST_F(MakeClipTest, SoundAsPhonesAndCamerasStoreItComesIntoTheClip) {
  for (const SoundKind& kind : kSoundKinds) {
    SCOPED_TRACE(kind.file);
    WriteSoundKind(Dir().string(), kind);
    const std::string clip = Path(std::string(kind.file) + ".avi");
    const ToolRun made = RunAvi({"make", Path(kind.file), clip});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(Fields(made.out).at("audio_samples"), "44100");
    const std::vector<std::int16_t> sound = ClipReader(clip).Sound();
    ASSERT_EQ(sound.size(), 44100u);
    EXPECT_GT(std::ranges::count_if(sound, [](std::int16_t s) { return std::abs(s) > 1000; }), 4410);
  }
}

// A codec the maker does not read (Windows Media Audio): the input is
// refused as the Windows maker refuses it, though this system's FFmpeg
// has its decoder.
TEST_F(MakeClipTest, ASoundNoListedDecoderReadsIsRefusedAsOnWindows) {
  WriteSoundKind(Dir().string(), kUnreadSoundKind);
  const ToolRun made = RunAvi({"make", Path(kUnreadSoundKind.file), Path("clip.avi")});
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(made.err, "orbuno-avi: " + Path(kUnreadSoundKind.file) + ": no decoder for its audio stream\n");
  EXPECT_FALSE(std::filesystem::exists(Path("clip.avi")));
}

}  // namespace
}  // namespace orbuno::testing
