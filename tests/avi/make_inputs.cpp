/*
 * Writes test inputs with FFmpeg's encoders and muxers: videos painted from a function of picture
 * number and pixel position, videos of a fixed 8-bit or 10-bit pattern, GIFs of solid colours and
 * single PNGs. Every video writer follows one order on an Output: Add each encoder, set any
 * stream-level aspect or rotation, Start the muxer, Send each picture with pts equal to its
 * number, Send a null frame to each encoder to drain it, then Finish. WriteVideo also converts
 * each painted RGB picture to YUV 4:2:0 and interleaves the sound due by the end of each picture.
 */
#include "make_inputs.h"

#include "ffmpeg_test_util.h"
#include "make_output.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace orbuno::testing {
namespace {

// Rows are found through linesize, which can exceed 3 × width, and each pixel takes three bytes in
// R, G, B order.
void Paint(AVFrame* rgb, int n, const PictureFn& picture) {
  for (int y = 0; y < rgb->height; ++y) {
    std::uint8_t* row = rgb->data[0] + std::ptrdiff_t(y) * rgb->linesize[0];
    for (int x = 0; x < rgb->width; ++x) {
      const Rgb colour = picture(n, x, y);
      row[3 * x] = colour[0], row[3 * x + 1] = colour[1], row[3 * x + 2] = colour[2];
    }
  }
}

// The turn a player gives the stream's pictures, in degrees clockwise.
void SetRotation(AVStream* stream, int degrees) {
  // Side data of nine 32-bit integers, the 3 × 3 display matrix, which av_display_rotation_set
  // then fills from the angle.
  auto* matrix = reinterpret_cast<std::int32_t*>(
      av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
  av_display_rotation_set(matrix, degrees);
}

}  // namespace

// Picture 0 is grey 20, and each later picture is kSampleStep lighter.
int SampleGrey(int picture) { return 20 + kSampleStep * picture; }

// One second of 320 × 180 at 20 pictures a second: red bands left of x 70 and from x 250, a white
// strip above y 30, and a middle whose grey follows SampleGrey(n).
VideoInput SampleVideo() {
  return {320, 180, 20, 20,
          [](int n, int x, int y) -> Rgb {
            if (x < 70 || x >= 250) return {230, 0, 0};
            if (y < 30) return {255, 255, 255};
            const auto grey = std::uint8_t(SampleGrey(n));
            return {grey, grey, grey};
          },
          true};
}

// Each channel wraps through uint8_t, so the colours shift by 4, −3 and 1 per picture and no two
// neighbouring pictures match.
VideoInput HdVideo() {
  return {1920, 1080, 30, 300,
          [](int n, int x, int y) -> Rgb {
            return {std::uint8_t(x + 4 * n), std::uint8_t(y - 3 * n), std::uint8_t((x ^ y) + n)};
          },
          true, 23};
}

namespace {

// The encoders and the muxer of a video file with sound.
struct VideoFormat {
  const char* muxer;
  const char* videoEncoder;
  AVDictionary* videoOptions;
  const char* audioEncoder;
  int audioRate;
  AVSampleFormat audioSamples;
  // WriteAvi passes 0, so its MPEG-4 has no B-frames.
  int bFrames = 2;
};

void WriteVideo(const std::string& path, const VideoInput& input, const VideoFormat& format) {
  Output out(path, format.muxer);
  Encoder video, audio;
  // MPEG-4 gets a fixed quantiser of 2 (QSCALE with global_quality) instead of a bit rate.
  const bool mpeg4 = std::strcmp(format.videoEncoder, "mpeg4") == 0;
  const int toneRate = format.audioRate;
  out.Add(
      video, format.videoEncoder,
      [&](AVCodecContext* c) {
        c->width = input.width;
        c->height = input.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = {1, input.fps};
        c->framerate = {input.fps, 1};
        c->max_b_frames = format.bFrames;
        c->sample_aspect_ratio = {input.streamAspect.num, input.streamAspect.den};
        if (mpeg4) {
          c->flags |= AV_CODEC_FLAG_QSCALE;
          c->global_quality = FF_QP2LAMBDA * 2;
        }
      },
      format.videoOptions);
  // A zero numerator leaves the container to follow the video's own aspect; otherwise both the
  // stream and its parameters take the file's value, so the two can differ.
  if (input.containerAspect.num)
    video.stream->sample_aspect_ratio = video.stream->codecpar->sample_aspect_ratio = {input.containerAspect.num,
                                                                                        input.containerAspect.den};
  if (input.rotation) SetRotation(video.stream, input.rotation);
  if (input.sound)
    out.Add(audio, format.audioEncoder, [&](AVCodecContext* c) {
      c->sample_fmt = format.audioSamples;
      c->sample_rate = toneRate;
      av_channel_layout_default(&c->ch_layout, 2);
      c->time_base = {1, toneRate};
      c->bit_rate = 128000;
    });
  AVDictionary* muxing = nullptr;
  // Faststart places the index (moov) before the pictures, so a copy cut after it still has one.
  if (input.faststart) av_dict_set(&muxing, "movflags", "+faststart", 0);
  out.Start(muxing);

  FramePtr rgb = NewPicture(AV_PIX_FMT_RGB24, input.width, input.height);
  FramePtr yuv = NewPicture(AV_PIX_FMT_YUV420P, input.width, input.height);
  // The converter only changes pixel format; the source and destination sizes are the same.
  SwsContext* converter = sws_getContext(input.width, input.height, AV_PIX_FMT_RGB24, input.width, input.height,
                                         AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  FramePtr tone(av_frame_alloc());
  // Sound length is fixed by the picture count, e.g. 20 pictures at 20 a second with 48000 Hz
  // sound give 48000 samples.
  const std::int64_t totalSamples = std::int64_t(input.frames) * toneRate / input.fps;
  std::int64_t samples = 0;
  for (int n = 0; n < input.frames; ++n) {
    Paint(rgb.get(), n, input.picture);
    // The encoder may still hold the previous frame's buffer, so the frame is made writable before
    // sws_scale overwrites it.
    Check(av_frame_make_writable(yuv.get()), "a picture");
    sws_scale(converter, rgb->data, rgb->linesize, 0, input.height, yuv->data, yuv->linesize);
    // pts counts pictures, since the time base is 1/fps.
    yuv->pts = n;
    out.Send(video, yuv.get());
    // The sound due by the end of picture n, e.g. 1600 samples after picture 0 at 30 pictures a
    // second and 48000 Hz; the last picture takes totalSamples so rounding leaves no shortfall.
    const std::int64_t until = n + 1 == input.frames ? totalSamples : std::int64_t(n + 1) * toneRate / input.fps;
    while (input.sound && samples < until) {
      av_frame_unref(tone.get());
      tone->format = format.audioSamples;
      tone->sample_rate = toneRate;
      av_channel_layout_default(&tone->ch_layout, 2);
      // Each audio frame holds the encoder's frame_size samples, and the last only what remains.
      tone->nb_samples = int(std::min<std::int64_t>(audio.context->frame_size, totalSamples - samples));
      Check(av_frame_get_buffer(tone.get(), 0), "a sound buffer");
      FillTone(tone.get(), samples);
      tone->pts = samples;
      samples += tone->nb_samples;
      out.Send(audio, tone.get());
    }
  }
  sws_freeContext(converter);
  // Null frames drain the encoders' delayed packets before the muxer writes its trailer.
  out.Send(video, nullptr);
  if (input.sound) out.Send(audio, nullptr);
  out.Finish();
}

}  // namespace

// Without libx264 this falls back to mpeg4 with no options, and input.crf is then unused.
void WriteMp4(const std::string& path, const VideoInput& input) {
  const bool x264 = avcodec_find_encoder_by_name("libx264") != nullptr;
  AVDictionary* options = nullptr;
  if (x264) {
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set_int(&options, "crf", input.crf, 0);
  }
  WriteVideo(path, input, {"mp4", x264 ? "libx264" : "mpeg4", options, "aac", kToneRate, AV_SAMPLE_FMT_FLTP});
}

void WriteAvi(const std::string& path, const VideoInput& input) {
  WriteVideo(path, input, {"avi", "mpeg4", nullptr, "libmp3lame", kToneRate, AV_SAMPLE_FMT_FLTP, 0});
}

// Opus takes interleaved floats at 48000 Hz, unlike the planar floats the other writers send.
void WriteWebm(const std::string& path, const VideoInput& input) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "deadline", "realtime", 0);
  av_dict_set_int(&options, "cpu-used", 8, 0);
  av_dict_set_int(&options, "crf", 20, 0);
  WriteVideo(path, input, {"webm", "libvpx-vp9", options, "libopus", 48000, AV_SAMPLE_FMT_FLT});
}

// Returns false, writing nothing, where this FFmpeg lacks libaom-av1.
bool WriteAv1Mkv(const std::string& path, const VideoInput& input) {
  if (!avcodec_find_encoder_by_name("libaom-av1")) return false;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "usage", "realtime", 0);
  av_dict_set_int(&options, "cpu-used", 8, 0);
  av_dict_set_int(&options, "crf", 20, 0);
  WriteVideo(path, input, {"matroska", "libaom-av1", options, "aac", kToneRate, AV_SAMPLE_FMT_FLTP});
  return true;
}

// A 10-bit 4:2:0 HEVC video of a moving pattern with no sound, optionally tagged with a rotation.
void WriteHevc10(const std::string& path, int width, int height, int fps, int frames, int rotation) {
  Output out(path, "mp4");
  Encoder video;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "preset", "ultrafast", 0);
  av_dict_set(&options, "x265-params", "log-level=error", 0);
  out.Add(
      video, "libx265",
      [&](AVCodecContext* c) {
        c->width = width;
        c->height = height;
        c->pix_fmt = AV_PIX_FMT_YUV420P10LE;
        c->time_base = {1, fps};
        c->framerate = {fps, 1};
      },
      options);
  if (rotation) SetRotation(video.stream, rotation);
  out.Start();
  FramePtr picture = NewPicture(AV_PIX_FMT_YUV420P10LE, width, height);
  for (int n = 0; n < frames; ++n) {
    Check(av_frame_make_writable(picture.get()), "a picture");
    for (int plane = 0; plane < 3; ++plane) {
      // Chroma planes are half the width and height of the luma plane.
      const int w = plane ? width / 2 : width, h = plane ? height / 2 : height;
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(picture->data[plane] + std::ptrdiff_t(y) * picture->linesize[plane]);
        // Values are taken modulo 1024 to fit 10 bits, and each plane moves by a different step
        // per picture so every picture differs.
        for (int x = 0; x < w; ++x) row[x] = std::uint16_t((x / 4 + y / (plane + 2) + 6 * n * (plane + 1)) % 1024);
      }
    }
    picture->pts = n;
    out.Send(video, picture.get());
  }
  out.Send(video, nullptr);
  out.Finish();
}

// Always 25 pictures a second with no sound; only libx264, libx265 and libvpx-vp9 get tuned
// options, and other encoders run on their defaults.
void WriteSmallVideo(const std::string& path, const SmallVideo& video) {
  Output out(path, video.format);
  Encoder encoder;
  AVDictionary* options = nullptr;
  const std::string name = video.encoder;
  if (name == "libx264") av_dict_set(&options, "preset", "veryfast", 0);
  // More than one slice per picture; a damaged slice then need not take the whole picture with it.
  if (name == "libx264" && video.slices) av_dict_set(&options, "x264-params", ("slices=" + std::to_string(video.slices)).c_str(), 0);
  if (name == "libx265") {
    av_dict_set(&options, "preset", "ultrafast", 0);
    av_dict_set(&options, "x265-params", "log-level=error", 0);
  }
  if (name == "libvpx-vp9") {
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set_int(&options, "cpu-used", 8, 0);
  }
  out.Add(
      encoder, video.encoder,
      [&](AVCodecContext* c) {
        c->width = video.width;
        c->height = video.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->time_base = {1, 25};
        c->framerate = {25, 1};
      },
      options);
  AVDictionary* muxing = nullptr;
  if (video.faststart) av_dict_set(&muxing, "movflags", "+faststart", 0);
  out.Start(muxing);
  FramePtr picture = NewPicture(AV_PIX_FMT_YUV420P, video.width, video.height);
  for (int n = 0; n < video.frames; ++n) {
    Check(av_frame_make_writable(picture.get()), "a picture");
    for (int plane = 0; plane < 3; ++plane) {
      const int w = plane ? video.width / 2 : video.width, h = plane ? video.height / 2 : video.height;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          picture->data[plane][std::ptrdiff_t(y) * picture->linesize[plane] + x] =
              std::uint8_t(plane ? 128 + (x - y + n) % 64 : (x * 3 + y * 2 + 5 * n) ^ (x * y / 16));
    }
    picture->pts = n;
    out.Send(encoder, picture.get());
  }
  out.Send(encoder, nullptr);
  out.Finish();
}

// Each GifPicture lasts its centiseconds; pictures must hold at least one, since the last one's
// duration is read before any picture is sent.
void WriteGif(const std::string& path, int width, int height, const std::vector<GifPicture>& pictures) {
  Output out(path, "gif");
  Encoder video;
  out.Add(video, "gif", [&](AVCodecContext* c) {
    c->width = width;
    c->height = height;
    c->pix_fmt = AV_PIX_FMT_RGB8;
    c->time_base = {1, 100};
  });
  AVDictionary* options = nullptr;
  // final_delay gives the last picture its length, as no later pts follows it.
  av_dict_set_int(&options, "final_delay", pictures.back().centiseconds, 0);
  out.Start(options);
  FramePtr picture = NewPicture(AV_PIX_FMT_RGB8, width, height);
  int at = 0;
  for (const GifPicture& p : pictures) {
    Check(av_frame_make_writable(picture.get()), "a picture");
    // 3 bits of red, 3 of green, 2 of blue.
    const auto pixel = std::uint8_t((p.colour[0] >> 5) << 5 | (p.colour[1] >> 5) << 2 | p.colour[2] >> 6);
    for (int y = 0; y < height; ++y) std::memset(picture->data[0] + std::ptrdiff_t(y) * picture->linesize[0], pixel, std::size_t(width));
    // pts is in centiseconds, the sum of the earlier pictures' durations.
    picture->pts = at;
    at += p.centiseconds;
    out.Send(video, picture.get());
  }
  out.Send(video, nullptr);
  out.Finish();
}

// One picture encoded as one PNG packet and written as the whole file.
void WritePng(const std::string& path, int width, int height, const PictureFn& picture, bool sixteenBits) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
  if (!codec) throw std::runtime_error("no PNG encoder");
  AVCodecContext* context = avcodec_alloc_context3(codec);
  context->width = width;
  context->height = height;
  context->pix_fmt = sixteenBits ? AV_PIX_FMT_RGB48BE : AV_PIX_FMT_RGB24;
  context->time_base = {1, 1};
  FramePtr rgb = NewPicture(AV_PIX_FMT_RGB24, width, height);
  Paint(rgb.get(), 0, picture);
  if (sixteenBits) {
    // For 16 bits the painted RGB24 picture is widened point by point to RGB48BE, so the PNG
    // header states 16 bits a colour.
    FramePtr wide = NewPicture(AV_PIX_FMT_RGB48BE, width, height);
    SwsContext* converter = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_RGB48BE,
                                           SWS_POINT, nullptr, nullptr, nullptr);
    sws_scale(converter, rgb->data, rgb->linesize, 0, height, wide->data, wide->linesize);
    sws_freeContext(converter);
    rgb = std::move(wide);
  }
  PacketPtr packet(av_packet_alloc());
  // Each step runs only if the last succeeded, and the context is freed before Check can throw.
  int result = avcodec_open2(context, codec, nullptr);
  if (result >= 0) result = avcodec_send_frame(context, rgb.get());
  if (result >= 0) result = avcodec_receive_packet(context, packet.get());
  avcodec_free_context(&context);
  Check(result, "encoding a PNG");
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(packet->data), packet->size);
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace orbuno::testing
