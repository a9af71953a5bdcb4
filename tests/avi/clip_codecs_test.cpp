// The frame reader on clips whose pictures depend on the ones before
// (Microsoft Video 1 and Cinepak with a key frame every fourth picture, made
// here with FFmpeg's encoders): any order of reading gives the pictures of a
// reading from the start, so a seek always starts decoding at a key frame.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "clip_encoder.h"
#include "platform/avi.h"
#include "platform/raster.h"

namespace orbuno {
namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr int kWidth = 64, kHeight = 48, kFrames = 10, kKeyEvery = 4;

struct Kind {
  const char* name;
  AVCodecID codec;
  AVPixelFormat pixels;
};

// A square that moves over a still background: most blocks repeat.
void Paint(AVFrame& frame, int n) {
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = frame.data[0] + y * frame.linesize[0];
    for (int x = 0; x < kWidth; ++x) {
      const bool square = x >= n * 4 && x < n * 4 + 16 && y >= 16 && y < 32;
      const std::uint8_t r = square ? 255 : std::uint8_t(x * 4), g = square ? std::uint8_t(n * 20) : std::uint8_t(y * 5),
                         b = square ? 0 : 128;
      if (frame.format == AV_PIX_FMT_RGB555) {
        const std::uint16_t pixel = std::uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        std::memcpy(row + x * 2, &pixel, 2);
      } else {
        row[x * 3] = r, row[x * 3 + 1] = g, row[x * 3 + 2] = b;
      }
    }
  }
}

// Writes the clip; false when this FFmpeg cannot make it.
bool WriteInterFrameClip(const std::string& path, const Kind& kind) {
  const AVCodec* codec = avcodec_find_encoder(kind.codec);
  if (!codec) return false;
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0) return false;
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  bool ok = stream && encoder && frame && packet;
  if (ok) {
    encoder->width = kWidth;
    encoder->height = kHeight;
    encoder->pix_fmt = kind.pixels;
    encoder->time_base = {1, 10};
    encoder->gop_size = kKeyEvery;
    stream->time_base = encoder->time_base;
    ok = avcodec_open2(encoder, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, encoder) >= 0 &&
         avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
  }
  frame->format = kind.pixels;
  frame->width = kWidth;
  frame->height = kHeight;
  ok = ok && av_frame_get_buffer(frame, 0) >= 0;
  auto drain = [&] {
    while (avcodec_receive_packet(encoder, packet) == 0) {
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(format, packet) < 0) ok = false;
    }
  };
  for (int n = 0; ok && n <= kFrames; ++n) {
    if (n == kFrames) {
      avcodec_send_frame(encoder, nullptr);
    } else {
      ok = av_frame_make_writable(frame) >= 0;
      if (ok) Paint(*frame, n);
      frame->pts = n;
      ok = ok && avcodec_send_frame(encoder, frame) >= 0;
    }
    drain();
  }
  ok = ok && av_write_trailer(format) >= 0;
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&encoder);
  if (format->pb) avio_closep(&format->pb);
  avformat_free_context(format);
  return ok;
}

TEST(ClipCodecs, PicturesThatDependOnEarlierOnesComeRightInAnyOrder) {
  const Kind kinds[] = {{"Microsoft Video 1", AV_CODEC_ID_MSVIDEO1, AV_PIX_FMT_RGB555},
                        {"Cinepak", AV_CODEC_ID_CINEPAK, AV_PIX_FMT_RGB24}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const fs::path path = fs::temp_directory_path() / ("orbuno-codec-" + std::to_string(::getpid()) + ".avi");
    if (!WriteInterFrameClip(path.string(), kind)) {
      ADD_FAILURE() << "FFmpeg cannot write the clip";
      continue;
    }
    auto file = DefaultAviServices().Open(path.string());
    ASSERT_TRUE(file);
    auto video = file->GetStream(kStreamTypeVideo);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->Info().length, kFrames);
    std::vector<std::vector<std::uint8_t>> inOrder;
    {
      auto reader = video->GetFrameOpen();
      ASSERT_TRUE(reader);
      for (int n = 0; n < kFrames; ++n) {
        const auto dib = reader->GetFrame(n);
        ASSERT_TRUE(DibView{dib}.Valid()) << n;
        inOrder.emplace_back(dib.begin(), dib.end());
      }
    }
    for (int n = 1; n < kFrames; ++n) EXPECT_NE(inOrder[n], inOrder[n - 1]) << "the square moves at " << n;
    // Back into the middle of a group, forward past a key frame, the same
    // picture twice, a step back by one.
    auto reader = video->GetFrameOpen();
    for (int n : {6, 2, 9, 5, 5, 4, 0, 7, 3}) {
      const auto dib = reader->GetFrame(n);
      EXPECT_TRUE(std::equal(dib.begin(), dib.end(), inOrder[n].begin(), inOrder[n].end())) << "frame " << n;
    }
    fs::remove(path);
  }
}

// MJPEG clips whose header declares 64 x 48 while their pictures are of
// another size: a picture within the limit is scaled to the declared size,
// one past it is no frame; neither is trusted.
TEST(ClipCodecs, PicturesOfAnotherSizeThanDeclaredAreScaledOrRefused) {
  struct Case {
    int width, height;
    bool frames;
  };
  const fs::path path = fs::temp_directory_path() / ("orbuno-mjpeg-" + std::to_string(::getpid()) + ".avi");
  for (const Case& c : {Case{128, 96, true}, Case{32, 24, true}, Case{5000, 64, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    testing::ClipRecipe recipe;
    recipe.videoCodec = "mjpeg", recipe.pixels = "yuvj420p", recipe.frames = 3;
    recipe.width = c.width, recipe.height = c.height;
    testing::WriteClip(path.string(), recipe);
    testing::PatchVideoHeader(path.string(), {{"width", 64}, {"height", 48}});
    auto file = DefaultAviServices().Open(path.string());
    ASSERT_TRUE(file);
    auto reader = file->GetStream(kStreamTypeVideo)->GetFrameOpen();
    ASSERT_TRUE(reader);
    for (int n = 0; n < 3; ++n) {
      const DibView dib{reader->GetFrame(n)};
      EXPECT_EQ(dib.Valid(), c.frames) << n;
      if (!dib.Valid()) continue;
      EXPECT_EQ(dib.Width(), 64);
      EXPECT_EQ(dib.Height(), 48);
    }
  }
  fs::remove(path);
}

}  // namespace
}  // namespace orbuno
