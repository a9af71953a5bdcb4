// orbuno-avi make over damaged video as downloads, failing disks and
// recordings that stopped leave it: bytes overwritten in the middle, a file
// cut short, an MP4 without its index. The clip holds what FFmpeg's own
// decoding gets out of the file, and the tool says how many pictures were
// lost and why; a whole file loses none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// An input as a user's camera, phone or tools write it, made with FFmpeg's
// encoders: `frames` pictures at 25 a second.
struct Kind {
  const char* name;
  std::function<void(const std::string&)> write;
  const char* encoder;  // the video's, which this FFmpeg may lack
  bool counted;         // the file states how many pictures it has
  const char* reason;
  int frames = kPictures;
};

constexpr const char* kDamaged = "the file is damaged";
constexpr const char* kEndsEarly = "the file ends early";
constexpr const char* kBoth = "the file is damaged and ends early";

bool HasEncoder(const char* name) { return avcodec_find_encoder_by_name(name) != nullptr; }

std::function<void(const std::string&)> Small(const SmallVideo& video) {
  return [video](const std::string& path) { WriteSmallVideo(path, video); };
}

// A video of `video` without its last tenth.
std::function<void(const std::string&)> CutSmall(const SmallVideo& video) {
  return [video](const std::string& path) {
    WriteSmallVideo(path, video);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) * 9 / 10);
  };
}

// MPEG-4 with MP3 sound in AVI, as FFmpeg's command line writes a .avi.
void WriteMpeg4Mp3Avi(const std::string& path) {
  VideoInput video = HdVideo();
  video.width = 160, video.height = 120, video.fps = 25, video.frames = kPictures;
  WriteAvi(path, video);
}

// What the tool says of a file of `kind` that lost `lost` of its pictures.
std::string LossText(const std::string& path, int lost, const Kind& kind) {
  const std::string total = std::to_string(kind.frames);
  return "orbuno-avi: " + path + ": " +
         (kind.counted ? std::to_string(lost) + " of its " + total
                       : "about " + std::to_string(lost) + " of its about " + total) +
         " pictures cannot be decoded (" + kind.reason + ")\n";
}

TEST_F(MakeClipTest, AWholeFileLosesNoPicture) {
  const Kind kinds[] = {
      {"mpeg4-mp3.avi", WriteMpeg4Mp3Avi, "libmp3lame", true, ""},
      {"h263.3gp", Small({"h263", "3gp", 176, 144}), "h263", true, ""},
      {"h264.mp4", Small({"libx264", "mp4"}), "libx264", true, ""},
      {"h264.mkv", Small({"libx264", "matroska"}), "libx264", false, ""},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    if (!HasEncoder(kind.encoder)) continue;
    const std::string input = Path(kind.name);
    kind.write(input);
    ASSERT_EQ(FFmpegDecodes(input).pictures, kPictures);
    const ToolRun run = RunAvi({"make", input, Path("clip.avi")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(MakeClipTest, DamageInTheMiddleIsDecodedPastAsPlayersDoAndTheLostPicturesCounted) {
  const Kind kinds[] = {
      {"h264.mp4", Small({"libx264", "mp4"}), "libx264", true, kDamaged},
      {"hevc.mp4", Small({"libx265", "mp4"}), "libx265", true, kDamaged},
      {"h263.3gp", Small({"h263", "3gp", 176, 144}), "h263", true, kDamaged},
      {"mpeg4-mp3.avi", WriteMpeg4Mp3Avi, "libmp3lame", true, kDamaged},
      {"h264.mkv", Small({"libx264", "matroska"}), "libx264", false, kDamaged},  // a whole cluster is lost
      {"vp9.webm", Small({"libvpx-vp9", "webm"}), "libvpx-vp9", false, kDamaged},
      {"cut-hevc.mp4", CutSmall({"libx265", "mp4", 160, 120, kPictures, true}), "libx265", true, kBoth},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    if (!HasEncoder(kind.encoder)) continue;
    const std::string input = Path(kind.name);
    kind.write(input);
    Damage(input);
    const Decoded decoded = FFmpegDecodes(input);
    ASSERT_LT(decoded.pictures, kPictures);
    ASSERT_GT(decoded.pictures, kPictures / 2);
    const ToolRun run = RunAvi({"make", input, Path("clip.avi")});
    ASSERT_EQ(run.status, 0) << run.err;
    // As long as the pictures decoded last, at 15 pictures a second: the
    // whole video.
    EXPECT_EQ(Fields(run.out).at("frames"), std::to_string((decoded.span * 15 + 24) / 25));
    EXPECT_EQ(run.err, LossText(input, kPictures - decoded.pictures, kind));
  }
  // A clip that ends before the input does counts over the part it read,
  // and damage past it is none of its business.
  if (!HasEncoder("libx264")) return;
  const std::string input = Path("h264.mp4");
  const ToolRun past = RunAvi({"make", input, Path("past.avi"), "--seconds", "5"});
  ASSERT_EQ(past.status, 0) << past.err;
  std::smatch read;
  ASSERT_TRUE(std::regex_match(past.err, read, std::regex(".*h264.mp4: 1 of its first ([0-9]+) pictures cannot be decoded \\(the file is damaged\\)\n")))
      << past.err;
  EXPECT_GE(std::stoi(read[1]), 125);
  EXPECT_LT(std::stoi(read[1]), kPictures);
  const ToolRun before = RunAvi({"make", input, Path("before.avi"), "--seconds", "2"});
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_EQ(before.err, "");
}

TEST_F(MakeClipTest, ACutVideoGivesThePicturesItHoldsAndSaysHowManyAreLost) {
  const Kind kinds[] = {
      {"h264.mkv", Small({"libx264", "matroska"}), "libx264", false, kEndsEarly},
      {"vp9.webm", Small({"libvpx-vp9", "webm"}), "libvpx-vp9", false, kEndsEarly},
      {"short.webm", Small({"libvpx-vp9", "webm", 160, 120, 20}), "libvpx-vp9", false, kEndsEarly, 20},  // under a second
      {"hevc.mp4", Small({"libx265", "mp4", 160, 120, kPictures, true}), "libx265", true, kEndsEarly},
      {"mpeg4-mp3.avi", WriteMpeg4Mp3Avi, "libmp3lame", true, kEndsEarly},
  };
  for (const Kind& kind : kinds) {
    if (!HasEncoder(kind.encoder)) continue;
    const std::string whole = Path(kind.name);
    kind.write(whole);
    for (const int percent : {10, 50, 90}) {
      if (kind.frames < kPictures && percent < 50) continue;  // a tenth of it holds no picture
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
      EXPECT_EQ(run.err, LossText(input, kind.frames - decoded.pictures, kind));
    }
  }
}

// An MP4 writes its index (its moov) when the recording ends: a phone or
// camera that stopped before leaves pictures that no index lists.
TEST_F(MakeClipTest, AnMp4CutBeforeItsIndexIsRefusedSayingSo) {
  const Kind kinds[] = {
      {"h264.mp4", Small({"libx264", "mp4"}), "libx264", true, ""},
      {"hevc.mov", Small({"libx265", "mov"}), "libx265", true, ""},
      {"h263.3gp", Small({"h263", "3gp", 176, 144}), "h263", true, ""},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    if (!HasEncoder(kind.encoder)) continue;
    const std::string input = Path(kind.name);
    kind.write(input);
    std::filesystem::resize_file(input, std::filesystem::file_size(input) / 2);
    const ToolRun run = RunAvi({"make", input, Path("clip.avi")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "orbuno-avi: " + input +
                           ": cannot be read: its index is missing, as when a recording stops before its end\n");
    EXPECT_FALSE(std::filesystem::exists(Path("clip.avi")));
  }
}

}  // namespace
}  // namespace orbuno::testing
