// Clips written with FFmpeg's encoders and AVI muxer, as users make them,
// for the tests of the clip path and for the Wine check that compares the
// native tools with the Windows ones. Every picture shows which way is up
// and which frame it is.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orbuno::testing {

struct ClipRecipe {
  std::string videoCodec = "rawvideo";  // an FFmpeg encoder's name
  std::string pixels = "bgr24";         // the encoder's pixel format, by FFmpeg's name
  int width = 64, height = 48, frames = 6, framesPerSecond = 5;
  int keyEvery = 3, bFrames = 0;
  std::vector<std::pair<std::string, std::string>> options;  // the encoder's own options
  // Uncompressed rows are given bottom-up (as the usual uncompressed clip
  // stores them) or top-down (as FFmpeg's muxer declares them).
  bool bottomUp = false;
  // Sound: none when the codec is empty; as long as the video unless
  // `audioSeconds` says otherwise.
  std::string audioCodec;
  std::string samples = "s16";
  int channels = 1, sampleRate = 8000;
  double audioSeconds = 0;
};

// Writes the clip; throws std::runtime_error with FFmpeg's reason.
void WriteClip(const std::string& path, const ClipRecipe& recipe);

// Changes numbers of a clip's video stream header as a hand-edited or
// hostile file would have them: "scale", "rate", "start", "length", and
// "width" and "height" (the frame rectangle and the format's picture size),
// "frame_width" and "frame_height" (the frame rectangle alone).
void PatchVideoHeader(const std::string& path, const std::vector<std::pair<std::string, std::uint32_t>>& fields);

// The colour of pixel (x, y) of frame n (top-down), red, green, blue: a
// gradient across, rows darker downwards, a bright bar at the top, a blue
// level of its own for each of 32 frames and a square that moves with n.
void TestPixel(int n, int x, int y, int width, int height, std::uint8_t rgb[3]);

// Frame n as a bottom-up 24-bit DIB's rows (blue, green, red; rows padded
// to 4 bytes), to compare with what a frame reader gives.
std::vector<std::uint8_t> TestPictureRows(int n, int width, int height);

}  // namespace orbuno::testing
