// The sound of a clip being made: any file's audio, mixed down to one
// channel and resampled to 16-bit samples at the clip's rate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orbuno::avitool {

inline constexpr int kSoundRate = 22050;

// The first `maxSamples` samples of the file's audio on the clip's clock,
// whose start lies at `startSeconds` on the file's clock (audio before it
// is dropped, a gap after it is silence; none: the clip starts with the
// sound). Nothing when the file has no audio; throws MakeError when it
// cannot be read.
std::optional<std::vector<std::int16_t>> ReadSound(const std::string& path, std::optional<double> startSeconds,
                                                    std::size_t maxSamples);

}  // namespace orbuno::avitool
