/*
 * Builds an AVI clip in memory with FFmpeg's muxer and writes it to its path only when the clip is
 * done. The ClipWriter constructor sets up a video stream: raw 8-bit paletted for rgb8, else an
 * msvideo1 or cinepak encoder. It also adds an optional mono 16-bit PCM stream, and an AVIO
 * context whose write and seek callbacks act on the in-memory file_. AddPicture converts each RGB
 * picture to the stream's pixels, then either encodes it or writes it as a raw packet, while
 * AddSound writes samples as they come. Finish, called last, drains the encoder, writes the index,
 * renames rgb8 chunks for Windows and writes the bytes out.
 */
#include "make_writer.h"

#include <algorithm>
#include <cstring>

#include "make_pictures.h"
#include "make_sound.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/text.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace orbuno::avitool {
namespace {

// Bytes in one row of an RGB24 clip picture: 400 × 3 = 1200.
constexpr int kRgbRow = kClipSide * 3;

// The palette of 8-bit pictures: every colour of 3 bits of red, 3 of green
// and 2 of blue, as FFmpeg's rgb8 pixels are (red in the top bits).
std::vector<std::uint8_t> Rgb8Palette() {
  // 256 entries of 4 bytes each.
  std::vector<std::uint8_t> palette(AVPALETTE_SIZE);
  for (unsigned i = 0; i < 256; ++i) {
    // For i = 0xE5 (bits 111 001 01), red 7 gives 255, green 1 gives 36 and blue 1 gives 85.
    const std::uint32_t red = ((i >> 5) & 7) * 255 / 7, green = ((i >> 2) & 7) * 255 / 7, blue = (i & 3) * 255 / 3;
    const std::uint32_t argb = 0xFF000000u | red << 16 | green << 8 | blue;
    std::memcpy(&palette[i * 4], &argb, 4);  // FFmpeg's palettes are native 32-bit words
  }
  return palette;
}

// FFmpeg's AVI muxer names every video chunk as compressed ("00dc");
// Windows' AVI services read uncompressed pictures from chunks named as DIB
// bits ("00db") only, and show the first picture for every position
// otherwise. The finished file's video chunks are renamed, in the data and
// in the index alike.
void NameChunksAsDibBits(std::vector<std::uint8_t>& file) {
  // id compares the 4-byte name at `at`, and size reads the 32-bit length that follows it.
  auto id = [&](std::size_t at, const char* name) { return std::memcmp(&file[at], name, 4) == 0; };
  auto size = [&](std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, &file[at + 4], 4);
    return std::size_t(value);
  };
  // Chunks and lists, depth first.
  auto walk = [&](auto& self, std::size_t at, std::size_t end) -> void {
    while (at + 8 <= end) {
      // bodyEnd is clipped to the enclosing end, so a size that runs past its list or the file
      // does not lead the walk beyond them.
      const std::size_t body = at + 8, bodyEnd = std::min(body + size(at), end);
      // The body of a RIFF or LIST begins with a 4-byte form name, which is why the walk starts 4
      // bytes in.
      if (id(at, "RIFF") || id(at, "LIST")) {
        self(self, body + 4, bodyEnd);
      } else if (id(at, "00dc")) {
        // Changing the fourth byte turns "00dc" into "00db".
        file[at + 3] = 'b';
      } else if (id(at, "idx1")) {
        // Each idx1 entry is 16 bytes and begins with its chunk's name.
        for (std::size_t entry = body; entry + 16 <= bodyEnd; entry += 16)
          if (id(entry, "00dc")) file[entry + 3] = 'b';
      }
      // Chunks are padded to an even length: a body of 5 bytes puts the next chunk 6 bytes after
      // it.
      at = body + size(at) + (size(at) & 1);
    }
  };
  walk(walk, 0, file.size());
}

}  // namespace

// Gives the name that AddPicture's encoder is looked up by; it is empty for a value outside the
// enum.
const char* CodecName(ClipCodec codec) {
  switch (codec) {
    case ClipCodec::kMsVideo1:
      return "msvideo1";
    case ClipCodec::kCinepak:
      return "cinepak";
    case ClipCodec::kRgb8:
      return "rgb8";
  }
  return "";
}

ClipWriter::ClipWriter(const std::string& path, ClipCodec codec, int fps, bool sound)
    : path_(path), codec_(codec) {
  // Anything thrown here goes through Release() before it is thrown on, so a part-built writer
  // leaves nothing allocated.
  try {
    Check(avformat_alloc_output_context2(&out_, nullptr, "avi", nullptr), "the AVI muxer");
    video_ = avformat_new_stream(out_, nullptr);
    if (!video_) throw std::bad_alloc();
    // With a time base of 1/fps, a picture's stamp is its index.
    video_->time_base = {1, fps};
    video_->avg_frame_rate = {fps, 1};

    // rgb8 keeps PAL8; the encoders replace it below.
    AVPixelFormat pixels = AV_PIX_FMT_PAL8;
    if (codec == ClipCodec::kRgb8) {
      AVCodecParameters* par = video_->codecpar;
      par->codec_type = AVMEDIA_TYPE_VIDEO;
      par->codec_id = AV_CODEC_ID_RAWVIDEO;
      par->format = AV_PIX_FMT_PAL8;
      // rgb8 has no encoder, so its stream is described by hand: raw 8-bit pixels of 400 × 400.
      par->bits_per_coded_sample = 8;
      par->width = par->height = kClipSide;
    } else {
      const AVCodec* encoder = avcodec_find_encoder_by_name(CodecName(codec));
      if (!encoder) throw MakeError(std::string("this FFmpeg has no ") + CodecName(codec) + " encoder");
      encoder_.reset(avcodec_alloc_context3(encoder));
      if (!encoder_) throw std::bad_alloc();
      // msvideo1 takes RGB555LE pictures and cinepak RGB24.
      pixels = codec == ClipCodec::kMsVideo1 ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_RGB24;
      encoder_->width = encoder_->height = kClipSide;
      encoder_->pix_fmt = pixels;
      encoder_->time_base = {1, fps};
      encoder_->framerate = {fps, 1};
      // A key picture every second, so that any position decodes quickly.
      encoder_->gop_size = encoder_->keyint_min = fps;
      Check(avcodec_open2(encoder_.get(), encoder, nullptr), std::string("opening the ") + CodecName(codec) + " encoder");
      // Copied only after the encoder is open, so the stream carries what opening it set.
      Check(avcodec_parameters_from_context(video_->codecpar, encoder_.get()), "the video stream");
    }
    // Pictures in the encoder's pixels (for rgb8: FFmpeg's 3-3-2 pixels,
    // which the palette above names).
    picture_->format = codec == ClipCodec::kRgb8 ? AV_PIX_FMT_RGB8 : pixels;
    picture_->width = picture_->height = kClipSide;
    Check(av_frame_get_buffer(picture_.get(), 0), "a picture");
    // cinepak's RGB24 is already what AddPicture gets, so its rows are copied directly with no
    // converter.
    if (codec != ClipCodec::kCinepak) {
      // SWS_POINT is used because only the pixel format changes and the size stays the same.
      converter_ = sws_getContext(kClipSide, kClipSide, AV_PIX_FMT_RGB24, kClipSide, kClipSide,
                                  AVPixelFormat(picture_->format), SWS_POINT, nullptr, nullptr, nullptr);
      if (!converter_) throw MakeError("pictures cannot be converted for the encoder");
    }

    if (sound) {
      audio_ = avformat_new_stream(out_, nullptr);
      if (!audio_) throw std::bad_alloc();
      AVCodecParameters* par = audio_->codecpar;
      par->codec_type = AVMEDIA_TYPE_AUDIO;
      par->codec_id = AV_CODEC_ID_PCM_S16LE;
      par->sample_rate = kSoundRate;
      par->ch_layout = AV_CHANNEL_LAYOUT_MONO;
      par->bits_per_coded_sample = 16;
      par->block_align = 2;
      // Uncompressed mono 16-bit sound: 22050 × 16 = 352800 bits a second.
      par->bit_rate = std::int64_t(kSoundRate) * 16;
      audio_->time_base = {1, kSoundRate};
    }

    constexpr int kBlock = 64 * 1024;
    auto* block = static_cast<unsigned char*>(av_malloc(kBlock));
    if (!block) throw std::bad_alloc();
    // Write-only, with no read callback; both callbacks get &file_. From here on, io_ owns the
    // block.
    io_ = avio_alloc_context(block, kBlock, 1, &file_, nullptr, &ClipWriter::WriteBytes, &ClipWriter::Seek);
    if (!io_) {
      av_free(block);
      throw std::bad_alloc();
    }
    out_->pb = io_;
    AVDictionary* options = nullptr;
    // Uncompressed pictures are stored bottom-up, as Windows reads them.
    av_dict_set(&options, "flipped_raw_rgb", "1", 0);
    // The options are freed whether the header was written or not, before its result is checked.
    const int header = avformat_write_header(out_, &options);
    av_dict_free(&options);
    Check(header, "writing the AVI header");
  } catch (...) {
    Release();
    throw;
  }
}

ClipWriter::~ClipWriter() { Release(); }

// Each pointer is nulled, so Release can run again from the destructor after a failed constructor.
// avformat_free_context leaves a custom pb alone, so io_ and its buffer are freed here, through
// io_->buffer, since AVIO may have replaced the block it was given.
void ClipWriter::Release() {
  sws_freeContext(converter_);
  converter_ = nullptr;
  avformat_free_context(out_);
  out_ = nullptr;
  if (io_) av_freep(&io_->buffer);
  avio_context_free(&io_);
}

int ClipWriter::WriteBytes(void* opaque, std::uint8_t* data, int size) {
  auto& file = *static_cast<MemoryFile*>(opaque);
  // Writing past the end grows the bytes; writing after a seek back overwrites them, as the muxer
  // does when it fills in sizes.
  if (file.at + std::size_t(size) > file.bytes.size()) file.bytes.resize(file.at + std::size_t(size));
  std::memcpy(file.bytes.data() + file.at, data, std::size_t(size));
  file.at += std::size_t(size);
  return size;
}

std::int64_t ClipWriter::Seek(void* opaque, std::int64_t offset, int whence) {
  auto& file = *static_cast<MemoryFile*>(opaque);
  if (whence == AVSEEK_SIZE) return std::int64_t(file.bytes.size());
  std::int64_t base = 0;
  // The AVSEEK_FORCE bit is ignored, and SEEK_SET keeps base 0. A target past the end is allowed,
  // and the next write fills the gap with zeros.
  if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) base = std::int64_t(file.at);
  if ((whence & ~AVSEEK_FORCE) == SEEK_END) base = std::int64_t(file.bytes.size());
  const std::int64_t target = base + offset;
  if (target < 0) return AVERROR(EINVAL);
  file.at = std::size_t(target);
  return target;
}

void ClipWriter::Write(AVPacket* packet, AVStream* stream, AVRational base) {
  // From the time base the packet was stamped in to the stream's, which the muxer may have changed
  // while writing the header.
  av_packet_rescale_ts(packet, base, stream->time_base);
  packet->stream_index = stream->index;
  Check(av_interleaved_write_frame(out_, packet), "writing the clip");
}

void ClipWriter::Drain(const AVFrame* picture) {
  Check(avcodec_send_frame(encoder_.get(), picture), "encoding a picture");
  int received;
  // Takes packets until the encoder wants more input (EAGAIN) or has finished (EOF); any other
  // result throws.
  while ((received = avcodec_receive_packet(encoder_.get(), packet_.get())) == 0)
    Write(packet_.get(), video_, encoder_->time_base);
  if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) Check(received, "encoding a picture");
}

void ClipWriter::AddPicture(std::span<const std::uint8_t> rgb) {
  // The encoder may still hold a reference to the last picture, so a shared buffer is copied
  // before it is overwritten.
  Check(av_frame_make_writable(picture_.get()), "a picture");
  if (converter_) {
    const std::uint8_t* source[4] = {rgb.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {kRgbRow, 0, 0, 0};
    sws_scale(converter_, source, strides, 0, kClipSide, picture_->data, picture_->linesize);
  } else {
    // Rows are copied one at a time because the frame's linesize may be wider than 1200 bytes.
    for (int y = 0; y < kClipSide; ++y)
      std::memcpy(picture_->data[0] + std::ptrdiff_t(y) * picture_->linesize[0], rgb.data() + y * kRgbRow, kRgbRow);
  }
  if (codec_ != ClipCodec::kRgb8) {
    // The picture count, in 1/fps.
    picture_->pts = pictures_++;
    Drain(picture_.get());
    return;
  }
  // 8-bit pictures: the rows bottom-up, every picture a key picture, the
  // palette with the first.
  Check(av_new_packet(packet_.get(), kClipSide * kClipSide), "a picture");
  // Row y of the picture becomes row 399 − y of the 160000-byte packet.
  for (int y = 0; y < kClipSide; ++y)
    std::memcpy(packet_->data + std::ptrdiff_t(kClipSide - 1 - y) * kClipSide,
                picture_->data[0] + std::ptrdiff_t(y) * picture_->linesize[0], kClipSide);
  // The first packet alone carries the palette, as a copy that the packet owns.
  if (pictures_ == 0) {
    const std::vector<std::uint8_t> palette = Rgb8Palette();
    Check(av_packet_add_side_data(packet_.get(), AV_PKT_DATA_PALETTE,
                                  static_cast<std::uint8_t*>(av_memdup(palette.data(), palette.size())),
                                  palette.size()),
          "the palette");
  }
  // Each packet lasts one picture, at stamp n for the nth picture.
  packet_->pts = packet_->dts = pictures_++;
  packet_->duration = 1;
  packet_->flags |= AV_PKT_FLAG_KEY;
  Write(packet_.get(), video_, video_->time_base);
}

void ClipWriter::AddSound(std::span<const std::int16_t> samples) {
  if (!audio_ || samples.empty()) return;
  const auto size = int(samples.size_bytes());
  Check(av_new_packet(packet_.get(), size), "a sound packet");
  std::memcpy(packet_->data, samples.data(), samples.size_bytes());
  // Sound is stamped in samples (time base 1/22050), so each call's samples follow on from the
  // last call's.
  packet_->pts = packet_->dts = samples_;
  packet_->duration = std::int64_t(samples.size());
  packet_->flags |= AV_PKT_FLAG_KEY;
  samples_ += std::int64_t(samples.size());
  Write(packet_.get(), audio_, audio_->time_base);
}

void ClipWriter::Finish() {
  // A null picture tells the encoder to give up the packets it still holds.
  if (encoder_) Drain(nullptr);
  Check(av_write_trailer(out_), "writing the clip's index");
  // Pushes AVIO's buffered bytes into file_ before they are read.
  avio_flush(io_);
  // Only rgb8 stores uncompressed pictures, the only kind Windows reads from "00db" chunks.
  if (codec_ == ClipCodec::kRgb8) NameChunksAsDibBits(file_.bytes);
  try {
    // The file at path is written only here, once the whole clip is in memory.
    platform::WriteFileAside(platform::FromUtf8(path_),
                             std::string_view(reinterpret_cast<const char*>(file_.bytes.data()), file_.bytes.size()));
  } catch (const platform::IoError& error) {
    // I/O errors reach the caller as MakeError, with their text.
    throw MakeError(platform::ErrorText(error));
  }
}

}  // namespace orbuno::avitool
