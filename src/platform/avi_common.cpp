// Sample and time arithmetic of AVI streams, shared by every backend.
#include <algorithm>
#include <cmath>

#include "platform/avi.h"

namespace orbuno::platform {

std::int32_t AviSampleToTime(const AviStreamInfo& info, std::int32_t sample) {
  if (info.rate == 0) return -1;
  // Exact for usual rates; no overflow for any (the product can pass 64 bits).
  const long double ms = std::floor((long double)sample * info.scale * 1000 / info.rate);
  return std::int32_t(std::clamp<long double>(ms, INT32_MIN, INT32_MAX));
}

std::int32_t AviTimeToSample(const AviStreamInfo& info, std::int32_t milliseconds) {
  if (info.scale == 0) return -1;
  const long double sample = std::floor((long double)milliseconds * info.rate / ((long double)info.scale * 1000));
  const long double first = info.start, end = (long double)info.start + std::max(info.length, 0);
  return std::int32_t(std::clamp<long double>(std::clamp<long double>(sample, first, end), INT32_MIN, INT32_MAX));
}

std::int32_t AviStream::SampleToTime(std::int32_t sample) const { return AviSampleToTime(Info(), sample); }
std::int32_t AviStream::TimeToSample(std::int32_t milliseconds) const { return AviTimeToSample(Info(), milliseconds); }

}  // namespace orbuno::platform
