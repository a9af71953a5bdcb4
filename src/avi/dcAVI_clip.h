// What the player asks of a clip before it plays it, shared with the tools
// that tell whether a clip can be played: its numbers must make sense, its
// picture must be of a bounded size, and its frame period must be one a
// timer can keep.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/avi.h"

namespace orbuno {

// The frame periods a clip may have, in milliseconds.
inline constexpr std::int64_t kMinFramePeriod = 1;
inline constexpr std::int64_t kMaxFramePeriod = 10000;

// The time between frames, scale x 1000 / rate milliseconds rounded to the
// nearest; -1 when the stream has no rate or no scale.
std::int64_t ClipFramePeriod(const platform::AviStreamInfo& info);

// Why the player cannot play a video stream with this information and
// format (a BITMAPINFOHEADER); empty when it can.
std::string ClipRefusal(const platform::AviStreamInfo& info, std::span<const std::uint8_t> format);

// A clip opened as the player opens it: the file, its first video stream and
// a frame reader, and its first audio stream if it has one. Without a
// reader, `why` tells the reason.
struct OpenedClip {
  std::unique_ptr<platform::AviFile> file;
  std::unique_ptr<platform::AviStream> video, audio;
  std::unique_ptr<platform::AviFrameReader> reader;
  std::string why;
};
OpenedClip OpenClip(platform::AviServices& services, const std::string& path);

}  // namespace orbuno
