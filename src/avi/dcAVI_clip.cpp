// The player's checks of a clip before it plays it.
#include "avi/dcAVI_clip.h"

#include <cmath>
#include <cstring>

namespace orbuno {

using namespace platform;

namespace {

// Builds the four characters low byte first, and any byte outside printable ASCII becomes '?', so
// a damaged header cannot put control bytes into the refusal text.
std::string FourCCText(std::uint32_t code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const char c = char(code >> (8 * i));
    text += (c >= 32 && c < 127) ? c : '?';
  }
  return text;
}

std::string TooLarge(std::int64_t width, std::int64_t height) {
  const std::string limit = std::to_string(kAviMaxFrameSide);
  return "picture too large: " + std::to_string(width) + " \u00d7 " + std::to_string(height) + ", limit " + limit +
         " \u00d7 " + limit;
}

}  // namespace

// Adding half the rate before dividing rounds to the nearest millisecond: scale 1 and rate 30 give
// (1000 + 15) / 30 = 33.
std::int64_t ClipFramePeriod(const AviStreamInfo& info) {
  if (info.rate == 0 || info.scale == 0) return -1;
  // Exact in 64 bits: scale x 1000 stays below 2^42.
  const std::uint64_t numerator = std::uint64_t(info.scale) * 1000;
  return std::int64_t((numerator + info.rate / 2) / info.rate);
}

std::string ClipRefusal(const AviStreamInfo& info, std::span<const std::uint8_t> format) {
  // The numbers as stored are unsigned; frame numbers must stay in 32 bits.
  const std::int64_t start = std::uint32_t(info.start), length = std::uint32_t(info.length);
  if (start + length > INT32_MAX)
    return "frame numbers out of range: start " + std::to_string(start) + ", " + std::to_string(length) + " frames";
  const std::int64_t width = std::int64_t(info.frame.right) - info.frame.left;
  const std::int64_t height = std::int64_t(info.frame.bottom) - info.frame.top;
  if (width > kAviMaxFrameSide || height > kAviMaxFrameSide) return TooLarge(width, height);
  // The picture the decoder makes has the format's size.
  if (format.size() >= 12) {
    std::int32_t formatWidth, formatHeight;
    std::memcpy(&formatWidth, format.data() + 4, 4);
    std::memcpy(&formatHeight, format.data() + 8, 4);
    const std::int64_t w = std::abs(std::int64_t(formatWidth)), h = std::abs(std::int64_t(formatHeight));
    if (w > kAviMaxFrameSide || h > kAviMaxFrameSide) return TooLarge(w, h);
  }
  // A missing rate or scale gives -1, which is below kMinFramePeriod, so it is refused here too.
  const std::int64_t period = ClipFramePeriod(info);
  if (period < kMinFramePeriod || period > kMaxFramePeriod)
    return "frame period not between 1 ms and 10 s (scale " + std::to_string(info.scale) + ", rate " +
           std::to_string(info.rate) + ")";
  return {};
}

// The checks run in order (file, video stream, refusal, decoder), and each failure returns with
// `why` set and only the earlier members filled; a clip without audio still opens.
OpenedClip OpenClip(AviServices& services, const std::string& path) {
  OpenedClip clip;
  std::string why;
  clip.file = services.Open(path, &why);
  if (!clip.file) {
    clip.why = why.empty() ? "the file cannot be opened" : "the file cannot be opened (" + why + ")";
    return clip;
  }
  clip.video = clip.file->GetStream(kStreamTypeVideo);
  if (!clip.video) {
    clip.why = "it has no video stream";
    return clip;
  }
  const AviStreamInfo info = clip.video->Info();
  clip.why = ClipRefusal(info, clip.video->ReadFormat());
  if (!clip.why.empty()) return clip;
  clip.reader = clip.video->GetFrameOpen();
  if (!clip.reader) {
    clip.why = "no decoder for its video (" + FourCCText(info.handler) + ")";
    return clip;
  }
  clip.audio = clip.file->GetStream(kStreamTypeAudio);
  return clip;
}

}  // namespace orbuno
