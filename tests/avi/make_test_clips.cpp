// Writes small clips of the kinds Windows' own decoders read, through
// FFmpeg's encoders and AVI muxer, for the tests that compare the native
// tools with the Windows ones:
//   bgr24.avi     uncompressed 24-bit frames, 16-bit stereo PCM
//   msvideo1.avi  Microsoft Video 1 (16-bit), 8-bit mono PCM
//   cinepak.avi   Cinepak, Microsoft ADPCM
// Every frame is a picture that shows which way is up and which frame it is.
//
//   orbuno_test_clips OUTDIR
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

namespace {

constexpr int kWidth = 64, kHeight = 48, kFrames = 6, kFramesPerSecond = 5;

struct Kind {
  const char* file;
  const char* videoCodec;
  AVPixelFormat pixels;
  const char* audioCodec;
  AVSampleFormat samples;
  int channels, sampleRate;
};

void Check(int result, const char* what) {
  if (result < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    throw std::runtime_error(std::string(what) + ": " + text);
  }
}

// Frame n: a gradient across, rows darker downwards, a bright bar at the top
// and a square that moves with n.
void Pixel(int n, int x, int y, std::uint8_t rgb[3]) {
  rgb[0] = std::uint8_t(x * 255 / (kWidth - 1));
  rgb[1] = std::uint8_t(255 - y * 255 / (kHeight - 1));
  rgb[2] = std::uint8_t(40 * n);
  if (y < 4) rgb[0] = rgb[1] = rgb[2] = 250;
  const int left = 4 + 8 * n, top = 12;
  if (x >= left && x < left + 12 && y >= top && y < top + 12) rgb[0] = 20, rgb[1] = 20, rgb[2] = 230;
}

void FillPicture(AVFrame* frame, int n, bool bottomUp) {
  for (int row = 0; row < kHeight; ++row) {
    const int y = bottomUp ? kHeight - 1 - row : row;
    std::uint8_t* line = frame->data[0] + std::ptrdiff_t(row) * frame->linesize[0];
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t rgb[3];
      Pixel(n, x, y, rgb);
      switch (frame->format) {
        case AV_PIX_FMT_BGR24:
          line[3 * x] = rgb[2], line[3 * x + 1] = rgb[1], line[3 * x + 2] = rgb[0];
          break;
        case AV_PIX_FMT_RGB24:
          std::memcpy(line + 3 * x, rgb, 3);
          break;
        case AV_PIX_FMT_RGB555LE: {
          const unsigned v = (rgb[0] >> 3) << 10 | (rgb[1] >> 3) << 5 | (rgb[2] >> 3);
          line[2 * x] = std::uint8_t(v), line[2 * x + 1] = std::uint8_t(v >> 8);
          break;
        }
        default:
          throw std::runtime_error("no picture for this pixel format");
      }
    }
  }
}

// A short chime: a falling tone that fades.
double Chime(int i, int rate) {
  const double t = double(i) / rate;
  return 0.6 * std::sin(2 * M_PI * (660 - 200 * t) * t) * std::exp(-2.0 * t);
}

struct Encoder {
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;
  ~Encoder() { avcodec_free_context(&context); }
};

void Drain(AVFormatContext* out, Encoder& encoder, AVFrame* frame) {
  Check(avcodec_send_frame(encoder.context, frame), "encoding");
  AVPacket* packet = av_packet_alloc();
  while (avcodec_receive_packet(encoder.context, packet) == 0) {
    av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
    packet->stream_index = encoder.stream->index;
    Check(av_interleaved_write_frame(out, packet), "writing a packet");
  }
  av_packet_free(&packet);
}

void Open(AVFormatContext* out, Encoder& encoder, const char* name) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (!codec) throw std::runtime_error(std::string("no encoder ") + name);
  encoder.context = avcodec_alloc_context3(codec);
  encoder.stream = avformat_new_stream(out, nullptr);
  if (!encoder.context || !encoder.stream) throw std::runtime_error("out of memory");
}

void Start(AVFormatContext* out, Encoder& encoder) {
  if (out->oformat->flags & AVFMT_GLOBALHEADER) encoder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(encoder.context, encoder.context->codec, nullptr), "opening an encoder");
  Check(avcodec_parameters_from_context(encoder.stream->codecpar, encoder.context), "stream parameters");
  encoder.stream->time_base = encoder.context->time_base;
}

void WriteClip(const std::string& path, const Kind& kind) {
  AVFormatContext* out = nullptr;
  Check(avformat_alloc_output_context2(&out, nullptr, "avi", path.c_str()), "making the file");
  Encoder video, audio;
  Open(out, video, kind.videoCodec);
  video.context->width = kWidth;
  video.context->height = kHeight;
  video.context->pix_fmt = kind.pixels;
  video.context->time_base = {1, kFramesPerSecond};
  video.context->framerate = {kFramesPerSecond, 1};
  video.context->gop_size = 3;
  video.context->bit_rate = 400000;
  Start(out, video);

  Open(out, audio, kind.audioCodec);
  audio.context->sample_fmt = kind.samples;
  audio.context->sample_rate = kind.sampleRate;
  av_channel_layout_default(&audio.context->ch_layout, kind.channels);
  audio.context->time_base = {1, kind.sampleRate};
  audio.context->bit_rate = 0;
  Start(out, audio);

  Check(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), "opening the file");
  Check(avformat_write_header(out, nullptr), "writing the header");

  AVFrame* picture = av_frame_alloc();
  picture->format = kind.pixels;
  picture->width = kWidth;
  picture->height = kHeight;
  Check(av_frame_get_buffer(picture, 0), "a picture");
  AVFrame* sound = av_frame_alloc();
  const int total = kind.sampleRate * kFrames / kFramesPerSecond;
  // Encoders with a fixed frame size take that many samples at a time.
  const int chunk = audio.context->frame_size > 0 ? audio.context->frame_size : kind.sampleRate / kFramesPerSecond;
  int written = 0;
  for (int n = 0; n < kFrames; ++n) {
    Check(av_frame_make_writable(picture), "a picture");
    // Uncompressed AVI frames are stored bottom-up.
    FillPicture(picture, n, std::strcmp(kind.videoCodec, "rawvideo") == 0);
    picture->pts = n;
    Drain(out, video, picture);
    const int until = kind.sampleRate * (n + 1) / kFramesPerSecond;
    while (written < until || (n == kFrames - 1 && written < total)) {
      const int count = std::min(chunk, total - written);
      if (count <= 0) break;
      av_frame_unref(sound);
      sound->format = kind.samples;
      sound->sample_rate = kind.sampleRate;
      av_channel_layout_copy(&sound->ch_layout, &audio.context->ch_layout);
      sound->nb_samples = count;
      Check(av_frame_get_buffer(sound, 0), "a sound buffer");
      for (int i = 0; i < count; ++i)
        for (int c = 0; c < kind.channels; ++c) {
          const double v = Chime(written + i, kind.sampleRate) * (c ? 0.5 : 1.0);
          if (kind.samples == AV_SAMPLE_FMT_U8)
            sound->data[0][i * kind.channels + c] = std::uint8_t(std::lround(128 + 127 * v));
          else
            reinterpret_cast<std::int16_t*>(sound->data[0])[i * kind.channels + c] =
                std::int16_t(std::lround(32767 * v));
        }
      sound->pts = written;
      written += count;
      Drain(out, audio, sound);
    }
  }
  Drain(out, video, nullptr);
  Drain(out, audio, nullptr);
  Check(av_write_trailer(out), "writing the index");
  av_frame_free(&picture);
  av_frame_free(&sound);
  avio_closep(&out->pb);
  avformat_free_context(out);
}

// FFmpeg's AVI muxer stores raw RGB top-down (a negative height) in chunks
// named as compressed ones ("00dc"); Windows' AVI services read neither as
// an uncompressed clip. The rows were given bottom-up, so a positive height
// and chunks of DIB bits ("00db", in the data and in the index) make it the
// usual uncompressed clip.
void MakeUsualUncompressed(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot reopen " + path);
  std::vector<char> bytes;
  char block[65536];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + n);
  std::fclose(file);
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto is = [&](std::size_t at, const char* id) { return std::memcmp(bytes.data() + at, id, 4) == 0; };
  bool fixedHeight = false;
  // Chunks and lists, depth first.
  auto walk = [&](auto& self, std::size_t at, std::size_t end) -> void {
    while (at + 8 <= end) {
      const std::size_t size = u32(at + 4), body = at + 8;
      if (is(at, "RIFF") || is(at, "LIST")) {
        self(self, body + 4, std::min(body + size, end));
      } else if (is(at, "strf") && !fixedHeight && body + 12 <= end) {
        std::int32_t height;
        std::memcpy(&height, bytes.data() + body + 8, 4);
        height = std::abs(height);
        std::memcpy(bytes.data() + body + 8, &height, 4);
        fixedHeight = true;  // the first stream's format: the video's
      } else if (is(at, "00dc")) {
        bytes[at + 3] = 'b';
      } else if (is(at, "idx1")) {
        for (std::size_t entry = body; entry + 16 <= body + size && entry + 16 <= end; entry += 16)
          if (is(entry, "00dc")) bytes[entry + 3] = 'b';
      }
      at = body + size + (size & 1);
    }
  };
  walk(walk, 0, bytes.size());
  if (!fixedHeight) throw std::runtime_error("no video format in " + path);
  file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
    throw std::runtime_error("cannot rewrite " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: orbuno_test_clips OUTDIR\n", stderr);
    return 2;
  }
  const Kind kinds[] = {
      {"bgr24.avi", "rawvideo", AV_PIX_FMT_BGR24, "pcm_s16le", AV_SAMPLE_FMT_S16, 2, 22050},
      {"msvideo1.avi", "msvideo1", AV_PIX_FMT_RGB555LE, "pcm_u8", AV_SAMPLE_FMT_U8, 1, 8000},
      {"cinepak.avi", "cinepak", AV_PIX_FMT_RGB24, "adpcm_ms", AV_SAMPLE_FMT_S16, 1, 11025},
  };
  try {
    for (const Kind& kind : kinds) {
      const std::string path = std::string(argv[1]) + "/" + kind.file;
      WriteClip(path, kind);
      if (std::strcmp(kind.videoCodec, "rawvideo") == 0) MakeUsualUncompressed(path);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orbuno_test_clips: %s\n", error.what());
    return 1;
  }
  return 0;
}
