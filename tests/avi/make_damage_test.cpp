// orbuno-avi make over damaged video as downloads and failing disks leave
// it: bytes overwritten in the middle, a file cut short. The clip holds what
// FFmpeg's own decoding gets out of the file, and the tool says how many
// pictures were lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "make_clip_fixture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orbuno::testing {
namespace {

constexpr int kPictures = 150;  // of every video here: 6 s at 25 a second

// What a plain decoding loop gets out of a file, as players decode: every
// packet of its video sent, every error passed over, one thread.
struct Decoded {
  int pictures = 0;
  int span = 0;  // periods from the first picture's start to the last one's end
};
Decoded FFmpegDecodes(const std::string& path) {
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return {};
  avformat_find_stream_info(format, nullptr);
  const AVCodec* codec = nullptr;
  const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  const AVRational period = av_inv_q(format->streams[video]->avg_frame_rate);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, format->streams[video]->codecpar);
  decoder->thread_count = 1;
  avcodec_open2(decoder, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  Decoded decoded;
  std::int64_t first = 0, last = 0;
  auto receive = [&] {
    for (int got; (got = avcodec_receive_frame(decoder, frame)) != AVERROR(EAGAIN) && got != AVERROR_EOF;) {
      if (got != 0) continue;
      const std::int64_t at = av_rescale_q(frame->best_effort_timestamp, format->streams[video]->time_base, period);
      if (decoded.pictures++ == 0) first = last = at;
      last = std::max(last, at);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == video) {
      avcodec_send_packet(decoder, packet);
      receive();
    }
    av_packet_unref(packet);
  }
  avcodec_send_packet(decoder, nullptr);
  receive();
  decoded.span = int(last - first) + 1;
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return decoded;
}

// 4,000 bytes of a fixed noise over the middle of a file.
void Damage(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(std::streamoff(std::filesystem::file_size(path) / 2));
  std::uint32_t noise = 12345;
  for (int i = 0; i < 4000; ++i) {
    noise = noise * 1103515245 + 12345;
    file.put(char(noise >> 16));
  }
}

struct Kind {
  SmallVideo video;
  const char* name;
  bool counted;  // the file states how many pictures it has
  const char* reason;
};

constexpr const char* kDecoderRefused = "Invalid data found when processing input";
constexpr const char* kDemuxerRefused = "the file is damaged or cut short";

bool HasEncoder(const char* name) { return avcodec_find_encoder_by_name(name) != nullptr; }

// What the tool says of a file of `kind` that lost `lost` of its pictures.
std::string LossText(const std::string& path, int lost, const Kind& kind) {
  const std::string total = std::to_string(kind.video.frames);
  return "orbuno-avi: " + path + ": " +
         (kind.counted ? std::to_string(lost) + " of its " + total
                       : "about " + std::to_string(lost) + " of its about " + total) +
         " pictures cannot be decoded (" + kind.reason + ")\n";
}

TEST_F(MakeClipTest, DamageInTheMiddleIsDecodedPastAsPlayersDoAndTheLostPicturesCounted) {
  const Kind kinds[] = {
      {{"libx264", "mp4"}, "h264.mp4", true, kDecoderRefused},
      {{"libx265", "mp4"}, "hevc.mp4", true, kDecoderRefused},
      {{"libx264", "matroska"}, "h264.mkv", false, kDemuxerRefused},  // a whole cluster is lost
      {{"libvpx-vp9", "webm"}, "vp9.webm", false, kDemuxerRefused},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    if (!HasEncoder(kind.video.encoder)) continue;
    const std::string input = Path(kind.name);
    WriteSmallVideo(input, kind.video);
    Damage(input);
    const int decodes = FFmpegDecodes(input).pictures;
    ASSERT_LT(decodes, kPictures);
    ASSERT_GT(decodes, kPictures / 2);
    const ToolRun run = RunAvi({"make", input, Path("clip.avi")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The clip lasts the whole video: 6 s at 15 pictures a second.
    EXPECT_EQ(Fields(run.out).at("frames"), "90");
    EXPECT_EQ(run.err, LossText(input, kPictures - decodes, kind));
  }
  // A clip that ends before the input does counts over the part it read,
  // and damage past it is none of its business.
  if (!HasEncoder("libx264")) return;
  const std::string input = Path("h264.mp4");
  const ToolRun past = RunAvi({"make", input, Path("past.avi"), "--seconds", "5"});
  ASSERT_EQ(past.status, 0) << past.err;
  std::smatch read;
  ASSERT_TRUE(std::regex_match(past.err, read, std::regex(".*h264.mp4: 1 of its first ([0-9]+) pictures cannot be decoded \\(.*\\)\n")))
      << past.err;
  EXPECT_GE(std::stoi(read[1]), 125);
  EXPECT_LT(std::stoi(read[1]), kPictures);
  const ToolRun before = RunAvi({"make", input, Path("before.avi"), "--seconds", "2"});
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_EQ(before.err, "");
}

TEST_F(MakeClipTest, ACutVideoGivesThePicturesItHoldsAndSaysHowManyAreLost) {
  const Kind kinds[] = {
      {{"libx264", "matroska"}, "h264.mkv", false, kDemuxerRefused},
      {{"libvpx-vp9", "webm"}, "vp9.webm", false, kDemuxerRefused},
      {{"libvpx-vp9", "webm", 160, 120, 20}, "short.webm", false, kDemuxerRefused},  // under a second
      {{"libx265", "mp4", 160, 120, kPictures, true}, "hevc.mp4", true, "the file ends early"},
  };
  for (const Kind& kind : kinds) {
    if (!HasEncoder(kind.video.encoder)) continue;
    const std::string whole = Path(kind.name);
    WriteSmallVideo(whole, kind.video);
    for (const int percent : {10, 50, 90}) {
      if (kind.video.frames < kPictures && percent < 50) continue;  // a tenth of it holds no picture
      SCOPED_TRACE(std::string(kind.name) + " cut at " + std::to_string(percent) + " %");
      const std::string input = Path(std::to_string(percent) + kind.name);
      std::filesystem::copy_file(whole, input);
      std::filesystem::resize_file(input, std::filesystem::file_size(whole) * std::uintmax_t(percent) / 100);
      const Decoded decoded = FFmpegDecodes(input);
      ASSERT_GT(decoded.pictures, 0);
      const ToolRun run = RunAvi({"make", input, Path("clip.avi")});
      ASSERT_EQ(run.status, 0) << run.err;
      // As long as the pictures decoded last, at 15 pictures a second.
      EXPECT_EQ(Fields(run.out).at("frames"), std::to_string((decoded.span * 15 + 24) / 25));
      EXPECT_EQ(run.err, LossText(input, kind.video.frames - decoded.pictures, kind));
    }
  }
}

}  // namespace
}  // namespace orbuno::testing
