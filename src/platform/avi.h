// The AVI file and stream services: open a clip, find its first video and
// audio streams, read their information and formats, read audio samples and
// get decompressed video frames. FFmpeg's libavformat/libavcodec on POSIX,
// the AVIFile services on Windows. Written as interfaces, so that code above
// can also run on a substitute.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/types.h"

namespace orbuno::platform {

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
         (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}
inline constexpr std::uint32_t kStreamTypeVideo = FourCC('v', 'i', 'd', 's');
inline constexpr std::uint32_t kStreamTypeAudio = FourCC('a', 'u', 'd', 's');

// The largest picture side a clip may declare or decode to: ample for the
// ball's 400-pixel window, and it bounds what one frame takes (a 24-bit
// picture of 4096 x 4096 is 48 MB).
inline constexpr std::int32_t kAviMaxFrameSide = 4096;

// The fields of a stream's information record that are used, as the clip's
// stream header stores them.
struct AviStreamInfo {
  std::uint32_t type = 0;     // kStreamTypeVideo, kStreamTypeAudio, ...
  std::uint32_t handler = 0;  // the codec's four-character code
  std::uint32_t scale = 0;
  std::uint32_t rate = 0;     // samples a second = rate / scale
  std::int32_t start = 0;     // first sample
  std::int32_t length = 0;    // number of samples
  std::int32_t sampleSize = 0;  // bytes a sample; 0 when samples vary in size
  Rect frame;                   // the frame rectangle
};

// Decompresses frames of a video stream.
class AviFrameReader {
 public:
  virtual ~AviFrameReader() = default;
  // The frame at a position as a packed bottom-up DIB (BITMAPINFOHEADER,
  // colour table, pixel rows) of the stream's declared size, valid until the
  // next call; empty when the position has no frame, it cannot be decoded or
  // it decodes to a picture past kAviMaxFrameSide.
  virtual std::span<const std::uint8_t> GetFrame(std::int32_t position) = 0;
};

class AviStream {
 public:
  virtual ~AviStream() = default;
  virtual AviStreamInfo Info() const = 0;
  // The stream's format: a BITMAPINFOHEADER (with colours) for video, a
  // WAVEFORMATEX (with its extra bytes) for audio.
  virtual std::vector<std::uint8_t> ReadFormat() const = 0;
  // Reads up to `samples` whole samples from `start` into a buffer of `size`
  // bytes; tells the bytes and samples read. False on a failed read.
  virtual bool Read(std::int32_t start, std::int32_t samples, void* buffer, std::int32_t size, std::int32_t& bytes,
                    std::int32_t& samplesRead) = 0;
  // A frame reader choosing a displayable format itself; null when the
  // stream cannot be decompressed.
  virtual std::unique_ptr<AviFrameReader> GetFrameOpen() = 0;
  // Sample number to milliseconds and back, from the stream's rate and scale.
  virtual std::int32_t SampleToTime(std::int32_t sample) const;
  virtual std::int32_t TimeToSample(std::int32_t milliseconds) const;
};

class AviFile {
 public:
  virtual ~AviFile() = default;
  // The first stream of the type (kStreamTypeVideo, ...), or null. A stream
  // may outlive the file object.
  virtual std::unique_ptr<AviStream> GetStream(std::uint32_t type) = 0;
};

class AviServices {
 public:
  virtual ~AviServices() = default;
  // Opens a clip by its UTF-8 name for reading (every name the system can
  // store, not only those of the ANSI code page); null when it cannot be
  // opened. `why` then tells the reason.
  virtual std::unique_ptr<AviFile> Open(const std::string& path, std::string* why = nullptr) = 0;
};

// The platform's own services.
AviServices& DefaultAviServices();

// Sample/time conversion from a rate and scale, as the services do it:
// whole milliseconds and samples rounded down, samples kept inside the stream.
std::int32_t AviSampleToTime(const AviStreamInfo& info, std::int32_t sample);
std::int32_t AviTimeToSample(const AviStreamInfo& info, std::int32_t milliseconds);

}  // namespace orbuno::platform
