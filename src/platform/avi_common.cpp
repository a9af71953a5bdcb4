// Sample and time arithmetic of AVI streams, shared by every backend.
#include <algorithm>

#include "platform/avi.h"

namespace orbuno::platform {

std::int32_t AviSampleToTime(const AviStreamInfo& info, std::int32_t sample) {
  if (info.rate == 0) return -1;
  const std::int64_t ms = std::int64_t(sample) * info.scale * 1000 / std::int64_t(info.rate);
  return std::int32_t(std::clamp<std::int64_t>(ms, INT32_MIN, INT32_MAX));
}

std::int32_t AviTimeToSample(const AviStreamInfo& info, std::int32_t milliseconds) {
  if (info.scale == 0) return -1;
  const std::int64_t sample = std::int64_t(milliseconds) * info.rate / (std::int64_t(info.scale) * 1000);
  const std::int64_t first = info.start, end = std::int64_t(info.start) + std::max(info.length, 0);
  return std::int32_t(std::clamp<std::int64_t>(sample, first, end));
}

std::int32_t AviStream::SampleToTime(std::int32_t sample) const { return AviSampleToTime(Info(), sample); }
std::int32_t AviStream::TimeToSample(std::int32_t milliseconds) const { return AviTimeToSample(Info(), milliseconds); }

}  // namespace orbuno::platform
