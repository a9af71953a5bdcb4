// A clip's sound read as the player reads it, a buffer at a time, on a clip
// whose sound is far longer than its video (made here with FFmpeg's
// encoders): what is read is the stream's bytes at every position, and
// reading the start does not bring the whole sound into memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clip_encoder.h"
#include "platform/avi.h"

namespace orbuno {
namespace {

namespace fs = std::filesystem;
using namespace platform;

// The process's resident memory in bytes.
long long ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stoll(line.substr(6)) * 1024;
  return -1;
}

TEST(ClipSound, ALongSoundIsReadThroughAWindowAtAnyPosition) {
  const fs::path path = fs::temp_directory_path() / ("orbuno-long-sound-" + std::to_string(::getpid()) + ".avi");
  testing::ClipRecipe recipe;
  recipe.frames = 1, recipe.audioCodec = "pcm_s16le", recipe.channels = 2, recipe.sampleRate = 48000;
  recipe.audioSeconds = 120;  // 23 MB of sound
  testing::WriteClip(path.string(), recipe);

  auto file = DefaultAviServices().Open(path.string());
  ASSERT_TRUE(file);
  auto audio = file->GetStream(kStreamTypeAudio);
  ASSERT_TRUE(audio);
  const AviStreamInfo info = audio->Info();
  ASSERT_EQ(info.sampleSize, 4);
  ASSERT_EQ(info.length, 120 * 48000);

  // The first buffers, as a pass of the one frame plays them.
  const long long before = ResidentBytes();
  std::vector<std::uint8_t> buffer(2048);
  std::int32_t bytes = 0, samples = 0;
  for (int n = 0; n < 8; ++n) ASSERT_TRUE(audio->Read(n * 512, 512, buffer.data(), 2048, bytes, samples));
  EXPECT_EQ(samples, 512);
  EXPECT_LT(ResidentBytes() - before, 8ll << 20) << "not the whole sound";

  // Every byte in order, a buffer at a time; then positions forward, back
  // and past the end give the same bytes.
  std::vector<std::uint8_t> whole;
  for (std::int32_t at = 0; at < info.length; at += samples) {
    ASSERT_TRUE(audio->Read(at, 512, buffer.data(), 2048, bytes, samples));
    ASSERT_GT(samples, 0) << at;
    whole.insert(whole.end(), buffer.begin(), buffer.begin() + bytes);
  }
  ASSERT_EQ(whole.size(), std::size_t(info.length) * 4);
  auto other = file->GetStream(kStreamTypeAudio);
  for (std::int32_t at : {5000000, 100, 4800000, info.length - 300, 0, info.length + 10}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(other->Read(at, 512, buffer.data(), 2048, bytes, samples));
    const std::int32_t expected = std::clamp(info.length - at, 0, 512);
    ASSERT_EQ(samples, expected);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + bytes, whole.begin() + std::ptrdiff_t(at) * 4));
  }
  fs::remove(path);
}

}  // namespace
}  // namespace orbuno
