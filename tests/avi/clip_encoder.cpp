/*
 * Writes AVI test clips through FFmpeg's encoders and muxer, and rewrites numbers in an existing
 * clip's video header. WriteClip keeps every FFmpeg object of one clip in an Output. Open finds an
 * encoder and adds its stream, the caller sets the codec fields, and Start opens the encoder and
 * copies its parameters to the stream, so fields must be set between those two calls. For each
 * picture, FillPicture draws TestPixel's pattern in RGB24 and converts it to the encoder's format,
 * Send encodes and muxes it, and SendSound keeps the sound level with the video. TestPictureRows
 * draws the same pattern as a bottom-up DIB body to compare with decoded frames.
 */
#include "clip_encoder.h"

#include "ffmpeg_test_util.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace orbuno::testing {

namespace {

// A short chime: a falling tone that fades.
double Chime(long i, int rate) {
  // Both the falling factor and the fade restart every whole second through fmod: at t = 0.5 the
  // factor is 560 and the envelope exp(-1) ≈ 0.37, so |value| ≤ about 0.22.
  const double t = double(i) / rate;
  return 0.6 * std::sin(2 * M_PI * (660 - 200 * std::fmod(t, 1.0)) * t) * std::exp(-2.0 * std::fmod(t, 1.0));
}

// Frees its objects on any exit from WriteClip, including the exceptions thrown midway, so a
// failed clip leaks nothing.
struct Output {
  AVFormatContext* format = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* picture = av_frame_alloc();
  AVFrame* sound = av_frame_alloc();
  AVFrame* rgb = av_frame_alloc();
  SwsContext* scaler = nullptr;
  ~Output() {
    sws_freeContext(scaler);
    av_frame_free(&rgb);
    av_frame_free(&sound);
    av_frame_free(&picture);
    av_packet_free(&packet);
    // The file handle is closed only once avio_open has set it; avformat_free_context does not
    // close it.
    if (format && format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
  }
};

// Pushes one frame, then muxes every packet the encoder has ready; a null frame puts the encoder
// in drain mode, and the same loop empties it.
void Send(Output& out, Encoder& encoder, AVFrame* frame) {
  Check(avcodec_send_frame(encoder.context, frame), "encoding");
  while (avcodec_receive_packet(encoder.context, out.packet) == 0) {
    // The muxer may change the stream's time base while writing the header, so packet times go
    // from the codec's base to the stream's.
    av_packet_rescale_ts(out.packet, encoder.context->time_base, encoder.stream->time_base);
    out.packet->stream_index = encoder.stream->index;
    Check(av_interleaved_write_frame(out.format, out.packet), "writing a packet");
  }
}

void Open(Output& out, Encoder& encoder, const std::string& name) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
  if (!codec) throw std::runtime_error("no encoder " + name);
  encoder.context = avcodec_alloc_context3(codec);
  encoder.stream = avformat_new_stream(out.format, nullptr);
  if (!encoder.context || !encoder.stream) throw std::runtime_error("out of memory");
}

// Must come after the caller has set size, format and time base on the context, since
// avcodec_open2 reads them.
void Start(Output& out, Encoder& encoder, const ClipRecipe* recipe) {
  if (out.format->oformat->flags & AVFMT_GLOBALHEADER) encoder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  if (recipe)
    for (const auto& [name, value] : recipe->options) av_dict_set(&options, name.c_str(), value.c_str(), 0);
  const std::string name = encoder.context->codec->name;  // a failed open forgets the codec
  const int opened = avcodec_open2(encoder.context, encoder.context->codec, &options);
  // avcodec_open2 leaves the options it did not use in the dictionary; they are dropped here
  // unreported.
  av_dict_free(&options);
  Check(opened, "opening the encoder " + name);
  Check(avcodec_parameters_from_context(encoder.stream->codecpar, encoder.context), "stream parameters");
  // Starts the stream with the encoder's base; Send rescales if the muxer later changes it.
  encoder.stream->time_base = encoder.context->time_base;
}

void FillPicture(Output& out, const ClipRecipe& recipe, int n) {
  AVFrame* rgb = out.rgb;
  for (int row = 0; row < recipe.height; ++row) {
    // With bottomUp the first row drawn is the picture's last: height 48 gives row 0 the colours
    // of y = 47.
    const int y = recipe.bottomUp ? recipe.height - 1 - row : row;
    std::uint8_t* line = rgb->data[0] + std::ptrdiff_t(row) * rgb->linesize[0];
    for (int x = 0; x < recipe.width; ++x) TestPixel(n, x, y, recipe.width, recipe.height, line + 3 * x);
  }
  // The encoder may still hold the previous picture's buffer; making it writable first keeps that
  // picture from being overwritten.
  Check(av_frame_make_writable(out.picture), "a picture");
  // Source and target sizes are equal, so the point scaler only converts RGB24 to the encoder's
  // pixel format.
  sws_scale(out.scaler, rgb->data, rgb->linesize, 0, recipe.height, out.picture->data, out.picture->linesize);
}

// Sends sound up to `until` at least, in whole encoder frames while the total lasts.
void SendSound(Output& out, Encoder& audio, const ClipRecipe& recipe, long& written, long until, long total) {
  const AVSampleFormat format = audio.context->sample_fmt;
  // Encoders with a fixed frame size take that many samples at a time.
  const int chunk = audio.context->frame_size > 0 ? audio.context->frame_size : 4096;
  while (written < until) {
    // Only the last chunk is short: it takes what is left of `total`.
    const int count = int(std::min<long>(chunk, total - written));
    AVFrame* sound = out.sound;
    // av_frame_get_buffer needs a frame without buffers, and the unref also clears the layout, so
    // both are set again for every chunk.
    av_frame_unref(sound);
    sound->format = format;
    sound->sample_rate = recipe.sampleRate;
    av_channel_layout_copy(&sound->ch_layout, &audio.context->ch_layout);
    sound->nb_samples = count;
    Check(av_frame_get_buffer(sound, 0), "a sound buffer");
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < recipe.channels; ++c) {
        // The second channel is at half volume, so the channels differ; samples go interleaved
        // into data[0].
        const double v = Chime(written + i, recipe.sampleRate) * (c ? 0.5 : 1.0);
        if (format == AV_SAMPLE_FMT_U8)
          sound->data[0][i * recipe.channels + c] = std::uint8_t(std::lround(128 + 127 * v));
        else
          reinterpret_cast<std::int16_t*>(sound->data[0])[i * recipe.channels + c] = std::int16_t(std::lround(32767 * v));
      }
    // The audio time base is 1/sampleRate, so the presentation time is the count of samples
    // written before this chunk.
    sound->pts = written;
    written += count;
    Send(out, audio, sound);
  }
}

}  // namespace

void PatchVideoHeader(const std::string& path, const std::vector<std::pair<std::string, std::uint32_t>>& fields) {
  std::string bytes;
  // A file that cannot be read leaves `bytes` empty, so the search below fails and throws.
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, n);
    std::fclose(file);
  }
  // The first stream is the video; its strh and strf follow each other.
  const std::size_t strh = bytes.find("strh"), strf = bytes.find("strf", strh);
  // A chunk is a 4-byte id and a 4-byte size, so the stream header's type code is 8 bytes after
  // "strh".
  if (strh == std::string::npos || strf == std::string::npos || bytes.compare(strh + 8, 4, "vids") != 0)
    throw std::runtime_error("no video stream header in " + path);
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
  // The frame rectangle holds 16-bit numbers, so only the low half is stored: 70000 becomes 4464
  // there while the format keeps 70000.
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    const std::uint16_t low = std::uint16_t(v);
    std::memcpy(&bytes[at], &low, 2);
  };
  const std::size_t header = strh + 8, format = strf + 8;
  for (const auto& [name, value] : fields) {
    if (name == "scale") put32(header + 20, value);
    else if (name == "rate") put32(header + 24, value);
    else if (name == "start") put32(header + 28, value);
    else if (name == "length") put32(header + 32, value);
    else if (name == "width") put16(header + 52, value), put32(format + 4, value);
    else if (name == "height") put16(header + 54, value), put32(format + 8, value);
    else if (name == "frame_width") put16(header + 52, value);
    else if (name == "frame_height") put16(header + 54, value);
    else throw std::runtime_error("no header field " + name);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
    throw std::runtime_error("cannot rewrite " + path);
}

void TestPixel(int n, int x, int y, int width, int height, std::uint8_t rgb[3]) {
  // max(..., 1) keeps a one-pixel-wide or one-pixel-high picture from dividing by zero.
  rgb[0] = std::uint8_t(x * 255 / std::max(width - 1, 1));
  rgb[1] = std::uint8_t(255 - y * 255 / std::max(height - 1, 1));
  // The byte wraps: frame 7 gives 280 - 256 = 24.
  rgb[2] = std::uint8_t(40 * n);
  if (y < 4) rgb[0] = rgb[1] = rgb[2] = 250;
  // The modulo binds to 8 * n alone: at width 64, n = 7 gives 56 % 48 = 8, so the square's left
  // edge is 12.
  const int left = 4 + 8 * n % std::max(width - 16, 1), top = 12;
  if (x >= left && x < left + 12 && y >= top && y < top + 12) rgb[0] = 20, rgb[1] = 20, rgb[2] = 230;
}

std::vector<std::uint8_t> TestPictureRows(int n, int width, int height) {
  // Rounds each row up to 4 bytes: width 5 needs 15 bytes and gets 16; the padding stays zero from
  // the vector's initialisation.
  const int stride = (width * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> rows(std::size_t(stride) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t rgb[3];
      TestPixel(n, x, y, width, height, rgb);
      std::uint8_t* p = &rows[std::size_t(height - 1 - y) * stride + 3 * x];
      p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0];
    }
  return rows;
}

void WriteClip(const std::string& path, const ClipRecipe& recipe) {
  av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are of no interest here
  Output out;
  Check(avformat_alloc_output_context2(&out.format, nullptr, "avi", path.c_str()), "making the file");
  Encoder video, audio;
  Open(out, video, recipe.videoCodec);
  const AVPixelFormat pixels = av_get_pix_fmt(recipe.pixels.c_str());
  if (pixels == AV_PIX_FMT_NONE) throw std::runtime_error("no pixel format " + recipe.pixels);
  video.context->width = recipe.width;
  video.context->height = recipe.height;
  video.context->pix_fmt = pixels;
  video.context->time_base = {1, recipe.framesPerSecond};
  video.context->framerate = {recipe.framesPerSecond, 1};
  video.context->gop_size = recipe.keyEvery;
  video.context->max_b_frames = recipe.bFrames;
  video.context->bit_rate = 2000000;
  // Only the video gets the recipe's options; the audio is started with none.
  Start(out, video, &recipe);
  if (!recipe.audioCodec.empty()) {
    Open(out, audio, recipe.audioCodec);
    audio.context->sample_fmt = av_get_sample_fmt(recipe.samples.c_str());
    audio.context->sample_rate = recipe.sampleRate;
    av_channel_layout_default(&audio.context->ch_layout, recipe.channels);
    audio.context->time_base = {1, recipe.sampleRate};
    audio.context->bit_rate = 0;
    Start(out, audio, nullptr);
  }
  // The file is opened after both streams are started, because the header is written from their
  // parameters.
  Check(avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE), "opening the file");
  Check(avformat_write_header(out.format, nullptr), "writing the header");

  out.picture->format = pixels;
  out.picture->width = recipe.width;
  out.picture->height = recipe.height;
  Check(av_frame_get_buffer(out.picture, 0), "a picture");
  out.rgb->format = AV_PIX_FMT_RGB24;
  out.rgb->width = recipe.width;
  out.rgb->height = recipe.height;
  Check(av_frame_get_buffer(out.rgb, 0), "a picture");
  out.scaler = sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_RGB24, recipe.width, recipe.height, pixels,
                              SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (!out.scaler) throw std::runtime_error("no conversion to " + recipe.pixels);

  // Without audioSeconds the sound lasts as long as the video: 6 frames at 5 per second are 1.2 s,
  // 9600 samples at 8000 Hz.
  const double seconds = recipe.audioSeconds > 0 ? recipe.audioSeconds : double(recipe.frames) / recipe.framesPerSecond;
  const long totalSamples = std::lround(seconds * recipe.sampleRate);
  long written = 0;
  for (int n = 0; n < recipe.frames; ++n) {
    FillPicture(out, recipe, n);
    out.picture->pts = n;
    Send(out, video, out.picture);
    if (audio.context) {
      // Sound runs up to the end of picture n: 8000 * 1 / 5 = 1600 samples after picture 0; the
      // last picture takes all that remains, so sound longer than the video is sent after it.
      const long until = n + 1 == recipe.frames ? totalSamples
                                                : std::min<long>(totalSamples, long(recipe.sampleRate) * (n + 1) /
                                                                                   recipe.framesPerSecond);
      SendSound(out, audio, recipe, written, until, totalSamples);
    }
  }
  // Flushing returns pictures the encoder held back, such as those before B-frames; this must
  // precede the trailer or they are lost.
  Send(out, video, nullptr);
  if (audio.context) Send(out, audio, nullptr);
  Check(av_write_trailer(out.format), "writing the index");
}

}  // namespace orbuno::testing
