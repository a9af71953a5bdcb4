// Clips whose codec sends pictures out of order (B-frames), made here with
// FFmpeg's encoders as users make them: position N is picture N, read in
// order or in any other, from the first position to the last.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "clip_encoder.h"
#include "platform/avi.h"
#include "platform/raster.h"

namespace orbuno {
namespace {

namespace fs = std::filesystem;
using namespace platform;
using testing::ClipRecipe;

constexpr int kFrames = 20;

// The picture of the recipe a frame is closest to.
int ClosestPicture(std::span<const std::uint8_t> dib, const ClipRecipe& recipe) {
  const DibView view{dib};
  if (!view.Valid() || view.Width() != recipe.width || view.Height() != recipe.height) return -1;
  const std::span<const std::uint8_t> rows = dib.subspan(40);
  int best = -1;
  long bestDistance = 0;
  for (int n = 0; n < recipe.frames; ++n) {
    const std::vector<std::uint8_t> picture = testing::TestPictureRows(n, recipe.width, recipe.height);
    if (rows.size() < picture.size()) return -1;
    long distance = 0;
    for (std::size_t i = 0; i < picture.size(); ++i) distance += std::abs(int(rows[i]) - int(picture[i]));
    if (best < 0 || distance < bestDistance) best = n, bestDistance = distance;
  }
  return best;
}

TEST(ClipReorder, PositionNIsPictureNOfCodecsWithBFrames) {
  struct Kind {
    const char* name;
    ClipRecipe recipe;
  };
  auto recipe = [](const char* codec, int bFrames, std::vector<std::pair<std::string, std::string>> options) {
    ClipRecipe r;
    r.videoCodec = codec, r.pixels = "yuv420p", r.frames = kFrames, r.keyEvery = 8, r.bFrames = bFrames;
    r.options = std::move(options);
    return r;
  };
  const Kind kinds[] = {
      {"H.264 with 3 B-frames", recipe("libx264", 3, {{"x264-params", "b-adapt=0"}, {"crf", "12"}})},
      {"MPEG-4 with 2 B-frames", recipe("mpeg4", 2, {{"qscale", "2"}})},
      {"MPEG-2 with 2 B-frames", recipe("mpeg2video", 2, {{"qscale", "2"}})},
      // Groups whose B-frames lean on the next key frame: seeks land on key
      // frames whose pictures come after pictures of the group before.
      {"H.264 with open groups",
       recipe("libx264", 3, {{"x264-params", "b-adapt=0:open-gop=1:keyint=6:min-keyint=6:scenecut=0"}, {"crf", "12"}})},
  };
  const fs::path path = fs::temp_directory_path() / ("orbuno-reorder-" + std::to_string(::getpid()) + ".avi");
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    testing::WriteClip(path.string(), kind.recipe);
    auto file = DefaultAviServices().Open(path.string());
    ASSERT_TRUE(file);
    auto video = file->GetStream(kStreamTypeVideo);
    ASSERT_TRUE(video);
    ASSERT_EQ(video->Info().length, kFrames);
    // In order; then with a new reader backwards, into the middle and forward
    // past a key frame, so that it seeks.
    for (const std::vector<int>& order : {std::vector<int>{0, 1, 10, 19}, std::vector<int>{19, 0, 10, 1, 17, 9}}) {
      auto reader = video->GetFrameOpen();
      ASSERT_TRUE(reader);
      for (int n : order) EXPECT_EQ(ClosestPicture(reader->GetFrame(n), kind.recipe), n) << "position " << n;
    }
  }
  fs::remove(path);
}

}  // namespace
}  // namespace orbuno
