#pragma once

#include <cstdint>
#include <vector>

namespace orbuno::datagen {

// The ball's clip: frames of 400 x 400 pixels at 10 a second with a short
// chime. The bytes depend on nothing but this program.
inline constexpr int kClipSize = 400;
inline constexpr int kClipFrames = 12;
inline constexpr int kClipFramesPerSecond = 10;
inline constexpr int kClipSampleRate = 11025;

struct Clip {
    std::vector<std::uint8_t> palette;              // 256 entries of blue, green, red, 0
    std::vector<std::vector<std::uint8_t>> frames;  // palette indices, rows top to bottom
    std::vector<std::int16_t> sound;                // mono samples
};

Clip MakeClip();

// The clip as an AVI file: an uncompressed 8-bit video stream and a 16-bit
// PCM audio stream, interleaved frame by frame, with an index.
std::vector<std::uint8_t> EncodeAvi(const Clip& clip);

}  // namespace orbuno::datagen
