// Writes a clip being made as an AVI file that Windows' own decoders play:
// the pictures through FFmpeg's Microsoft Video 1 or Cinepak encoder, or as
// 8-bit palette pictures stored bottom-up, and 16-bit mono PCM sound. The
// clip is made in memory (at most ten seconds of 400 x 400 pictures) and
// written aside and renamed into place only when it is whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "make_ffmpeg.h"

struct SwsContext;

namespace orbuno::avitool {

enum class ClipCodec { kMsVideo1, kCinepak, kRgb8 };

const char* CodecName(ClipCodec codec);

class ClipWriter {
 public:
  ClipWriter(const std::string& path, ClipCodec codec, int fps, bool sound);
  ~ClipWriter();
  ClipWriter(const ClipWriter&) = delete;
  ClipWriter& operator=(const ClipWriter&) = delete;

  // The next picture: kClipSide square RGB rows, top down.
  void AddPicture(std::span<const std::uint8_t> rgb);
  // The next samples of the sound (mono, 16-bit, at kSoundRate).
  void AddSound(std::span<const std::int16_t> samples);
  // Flushes the encoder, writes the index and puts the file in place;
  // throws MakeError when it cannot be written (the target is then as it
  // was).
  void Finish();

  std::size_t Bytes() const { return file_.bytes.size(); }

 private:
  // The file being made, seekable, as the AVI muxer needs.
  struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
  };
  static int WriteBytes(void* opaque, std::uint8_t* data, int size);
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);

  void Write(AVPacket* packet, AVStream* stream, AVRational base);
  void Drain(const AVFrame* picture);
  void Release();

  std::string path_;
  ClipCodec codec_;
  MemoryFile file_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* out_ = nullptr;
  AVStream* video_ = nullptr;
  AVStream* audio_ = nullptr;
  CodecPtr encoder_;
  SwsContext* converter_ = nullptr;
  FramePtr picture_ = NewFrame();
  PacketPtr packet_ = NewPacket();
  std::int64_t pictures_ = 0, samples_ = 0;
};

}  // namespace orbuno::avitool
