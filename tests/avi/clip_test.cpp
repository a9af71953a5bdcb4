// The platform's AVI services (FFmpeg headless) on the shipped clip and on
// clips that cannot be played, and the player over them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "avi/dcAVI.h"
#include "platform/avi.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/raster.h"
#include "platform/text.h"
#include "test_files.h"

namespace orbuno {
namespace {

namespace fs = std::filesystem;
using namespace platform;

using testing::ReadAll;

// Each test gets its own list of variant files, removed when the fixture is destroyed.
class Clip : public ::testing::Test {
 protected:
  static std::string Shipped() { return ORBUNO_CLIP; }

  // A copy of the shipped clip changed by `edit`, in a file of its own.
  std::string Variant(const std::string& name, const std::function<void(std::string&)>& edit) {
    std::string bytes = ReadAll(Shipped());
    edit(bytes);
    // The process id keeps parallel runs apart and `name` keeps the variants of one test apart.
    const fs::path path = fs::temp_directory_path() / ("orbuno-clip-" + std::to_string(::getpid()) + "-" + name);
    // Writes even an empty string, so the "empty" case gets a zero-byte file.
    std::ofstream(path, std::ios::binary) << bytes;
    made.push_back(path);
    return path.string();
  }
  ~Clip() override {
    for (const fs::path& path : made) fs::remove(path);
  }

  std::vector<fs::path> made;
  AviServices& services = DefaultAviServices();
};

TEST_F(Clip, TheShippedClipIsReadAsStored) {
  auto file = services.Open(Shipped());
  ASSERT_TRUE(file);
  auto video = file->GetStream(kStreamTypeVideo);
  auto audio = file->GetStream(kStreamTypeAudio);
  ASSERT_TRUE(video && audio);
  const AviStreamInfo v = video->Info(), a = audio->Info();
  EXPECT_EQ(v.scale, 1u);
  EXPECT_EQ(v.rate, 10u);
  EXPECT_EQ(v.start, 0);
  EXPECT_EQ(v.length, 12);
  EXPECT_EQ(v.frame, (Rect{0, 0, 400, 400}));
  EXPECT_EQ(a.sampleSize, 2);
  EXPECT_EQ(a.length, 13230);
  const auto format = audio->ReadFormat();
  ASSERT_GE(format.size(), 16u);
  EXPECT_EQ(format[0], 1) << "PCM";
  // 1.2 seconds of video are all the sound.
  EXPECT_EQ(audio->TimeToSample(video->SampleToTime(12)), 13230);
  // One frame is 0.1 s, 1102.5 samples, and the conversion gives 1102.
  EXPECT_EQ(audio->TimeToSample(video->SampleToTime(1)), 1102);
}

TEST_F(Clip, FramesComeInAnyOrderAndNoneExistsPastTheEnd) {
  auto file = services.Open(Shipped());
  auto reader = file->GetStream(kStreamTypeVideo)->GetFrameOpen();
  ASSERT_TRUE(reader);
  std::vector<std::vector<std::uint8_t>> frames;
  for (int n = 0; n < 12; ++n) {
    const auto dib = reader->GetFrame(n);
    ASSERT_TRUE(DibView{dib}.Valid()) << n;
    EXPECT_EQ(DibView{dib}.Width(), 400);
    frames.emplace_back(dib.begin(), dib.end());
  }
  EXPECT_NE(frames[0], frames[11]) << "something moves";
  // Positions outside 0 to 11 give an empty picture rather than a failure.
  EXPECT_TRUE(reader->GetFrame(12).empty());
  EXPECT_TRUE(reader->GetFrame(-1).empty());
  // Frame 0 twice checks that the same reader gives the same bytes again.
  for (int n : {7, 2, 11, 0, 0}) {
    const auto dib = reader->GetFrame(n);
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), frames[n].begin(), frames[n].end())) << "frame " << n << " again";
  }
}

TEST_F(Clip, AudioIsReadInWholeSamplesUpToTheEnd) {
  auto file = services.Open(Shipped());
  auto audio = file->GetStream(kStreamTypeAudio);
  std::vector<std::uint8_t> buffer(4096);
  std::int32_t bytes = -1, samples = -1;
  ASSERT_TRUE(audio->Read(0, 1000, buffer.data(), 2048, bytes, samples));
  EXPECT_EQ(samples, 1000);
  // Samples of 2 bytes: 1000 samples are 2000 bytes, within the 2048-byte buffer.
  EXPECT_EQ(bytes, 2000);
  ASSERT_TRUE(audio->Read(13000, 1000, buffer.data(), 4095, bytes, samples));
  // 13230 - 13000 = 230 samples remain, though 4095 bytes would hold more.
  EXPECT_EQ(samples, 230) << "only what the stream holds";
  ASSERT_TRUE(audio->Read(0, 5000, buffer.data(), 1001, bytes, samples));
  // 1001 bytes hold 500 two-byte samples; the odd byte is left unused.
  EXPECT_EQ(samples, 500) << "only whole samples that fit";
  ASSERT_TRUE(audio->Read(20000, 10, buffer.data(), 4096, bytes, samples));
  // A start past the end still succeeds, with no samples.
  EXPECT_EQ(samples, 0);
}

TEST_F(Clip, ClipsThatCannotBePlayedFailWhereThePlayerLooks) {
  auto replace = [](std::string& bytes, const std::string& from, const std::string& to, std::size_t after = 0) {
    const std::size_t at = bytes.find(from, after);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
  };
  struct Case {
    std::string name, path;
    enum { kNoFile, kNoVideo, kNoDecoder } fails;
  };
  // A fixed seed makes the "random" file the same on every run.
  std::mt19937 random(7);
  std::vector<Case> cases = {
      {"missing", "/nonexistent/Orbuno.avi", Case::kNoFile},
      {"truncated", Variant("truncated", [](std::string& b) { b.resize(200); }), Case::kNoFile},
      {"random", Variant("random", [&](std::string& b) { for (char& c : b) c = char(random()); }), Case::kNoFile},
      {"empty", Variant("empty", [](std::string& b) { b.clear(); }), Case::kNoFile},
      {"audio only", Variant("audio", [&](std::string& b) { replace(b, "vids", "txts"); }), Case::kNoVideo},
      {"stream list shorter than its type", Variant("short-list", [&](std::string& b) {
         // The 4 bytes before "strl" are the size of its list; 2 is less than the 4-byte list type
         // itself.
         const std::size_t at = b.find("strl") - 4;
         std::memcpy(&b[at], "\x02\0\0\0", 4);
       }), Case::kNoFile},
      {"unknown codec", Variant("codec", [&](std::string& b) {
         // The video's handler and compression name a codec nobody has.
         std::memcpy(&b[b.find("strf") + 8 + 16], "ZZZZ", 4);
       }), Case::kNoDecoder},
  };
  headless::UseVirtualClock();
  Form form("TClipTest", BorderStyle::kNone, 400, 400);
  form.Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = services.Open(c.path);
    // Each case must fail at its own stage and no earlier: only kNoFile cases give no file.
    EXPECT_EQ(file == nullptr, c.fails == Case::kNoFile);
    if (file) {
      auto video = file->GetStream(kStreamTypeVideo);
      EXPECT_EQ(video == nullptr, c.fails == Case::kNoVideo);
      if (video) {
        // In these cases any video stream found has no usable decoder, so no frame reader opens.
        EXPECT_FALSE(video->GetFrameOpen());
      }
    }
    // The player is given each bad path in turn; it must stay unopened and inactive even when told
    // to play.
    TDCAVIPlayer player(&form, "aviBad");
    player.SetTransparent(false);
    player.SetFileName(c.path);
    EXPECT_FALSE(player.Opened());
    player.Play(0, 10, 1);
    EXPECT_FALSE(player.Active());
    // Runs pending events before the next case, so work queued by the failed play happens while
    // its player still exists.
    headless::Pump();
  }
}

}  // namespace
}  // namespace orbuno
