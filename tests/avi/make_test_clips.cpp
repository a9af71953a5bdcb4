// Writes small clips of the kinds Windows' own decoders read, through
// FFmpeg's encoders and AVI muxer, for the tests that compare the native
// tools with the Windows ones:
//   bgr24.avi     uncompressed 24-bit frames, 16-bit stereo PCM
//   topdown.avi   uncompressed 24-bit frames as FFmpeg's muxer writes them
//                 (top-down: a negative height), 16-bit mono PCM
//   msvideo1.avi  Microsoft Video 1 (16-bit), 8-bit mono PCM
//   cinepak.avi   Cinepak, Microsoft ADPCM
//   msvideo1-larger.avi  Microsoft Video 1 whose pictures (64 x 48) are
//                 larger than its headers declare (32 x 24)
// Every frame is a picture that shows which way is up and which frame it is.
//
//   orbuno_test_clips OUTDIR
//
// With --seeds it writes the clip fuzzer's seeds instead: tiny clips of the
// codecs and header shapes that have led the clip path astray (B-frames,
// pictures of another size than declared, frame numbers past 32 bits,
// pictures past the size limit, frame periods no timer keeps).
//
//   orbuno_test_clips --seeds OUTDIR
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "clip_encoder.h"

namespace {

using orbuno::testing::ClipRecipe;

// FFmpeg's AVI muxer stores raw RGB top-down (a negative height) in chunks
// named as compressed ones ("00dc"); Windows' AVI services read neither as
// an uncompressed clip. The rows were given bottom-up, so a positive height
// and chunks of DIB bits ("00db", in the data and in the index) make it the
// usual uncompressed clip.
void MakeUsualUncompressed(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw std::runtime_error("cannot reopen " + path);
  std::vector<char> bytes;
  char block[65536];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + n);
  std::fclose(file);
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto is = [&](std::size_t at, const char* id) { return std::memcmp(bytes.data() + at, id, 4) == 0; };
  bool fixedHeight = false;
  // Chunks and lists, depth first.
  auto walk = [&](auto& self, std::size_t at, std::size_t end) -> void {
    while (at + 8 <= end) {
      const std::size_t size = u32(at + 4), body = at + 8;
      if (is(at, "RIFF") || is(at, "LIST")) {
        self(self, body + 4, std::min(body + size, end));
      } else if (is(at, "strf") && !fixedHeight && body + 12 <= end) {
        std::int32_t height;
        std::memcpy(&height, bytes.data() + body + 8, 4);
        height = std::abs(height);
        std::memcpy(bytes.data() + body + 8, &height, 4);
        fixedHeight = true;  // the first stream's format: the video's
      } else if (is(at, "00dc")) {
        bytes[at + 3] = 'b';
      } else if (is(at, "idx1")) {
        for (std::size_t entry = body; entry + 16 <= body + size && entry + 16 <= end; entry += 16)
          if (is(entry, "00dc")) bytes[entry + 3] = 'b';
      }
      at = body + size + (size & 1);
    }
  };
  walk(walk, 0, bytes.size());
  if (!fixedHeight) throw std::runtime_error("no video format in " + path);
  file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
    throw std::runtime_error("cannot rewrite " + path);
}

void WriteSeeds(const std::string& folder) {
  auto tiny = [](const char* video, const char* pixels) {
    ClipRecipe r;
    r.videoCodec = video, r.pixels = pixels, r.width = 16, r.height = 12, r.frames = 4;
    return r;
  };
  ClipRecipe sound = tiny("rawvideo", "bgr24");
  sound.audioCodec = "pcm_s16le", sound.sampleRate = 4000;
  using Fields = std::vector<std::pair<std::string, std::uint32_t>>;
  struct Seed {
    const char* file;
    ClipRecipe recipe;
    Fields fields;
  };
  ClipRecipe h264 = tiny("libx264", "yuv420p"), mpeg4 = tiny("mpeg4", "yuv420p");
  h264.width = h264.height = mpeg4.width = mpeg4.height = 32;
  h264.frames = mpeg4.frames = 8;
  h264.bFrames = 3, mpeg4.bFrames = 2;
  h264.options = {{"x264-params", "b-adapt=0"}};
  ClipRecipe larger = tiny("mjpeg", "yuvj420p"), wider = tiny("mjpeg", "yuvj420p");
  larger.width = 48, larger.height = 36;
  wider.width = 4200, wider.height = 8, wider.frames = 2;
  const Seed seeds[] = {
      {"sound.avi", sound, {}},
      {"topdown.avi", tiny("rawvideo", "bgr24"), {}},
      {"h264-bframes.avi", h264, {}},
      {"mpeg4-bframes.avi", mpeg4, {}},
      {"mjpeg-larger-than-declared.avi", larger, {{"width", 16}, {"height", 12}}},
      {"mjpeg-wider-than-limit.avi", wider, {{"width", 16}, {"height", 8}}},
      {"frames-2-31.avi", sound, {{"length", 0x80000000u}}},
      {"start-past-32-bits.avi", sound, {{"start", 0x7FFFFFFEu}}},
      {"picture-32767.avi", sound, {{"width", 32767}, {"height", 32767}}},
      {"rate-0.avi", sound, {{"rate", 0}}},
      {"scale-0.avi", sound, {{"scale", 0}}},
      {"rate-3000.avi", sound, {{"scale", 1}, {"rate", 3000}}},
      {"scale-4294968.avi", sound, {{"scale", 4294968}, {"rate", 1}}},
  };
  for (const Seed& seed : seeds) {
    const std::string path = folder + "/" + seed.file;
    orbuno::testing::WriteClip(path, seed.recipe);
    if (!seed.fields.empty()) orbuno::testing::PatchVideoHeader(path, seed.fields);
  }
}

// The clips Windows' own decoders read, for the Wine check.
void WriteWindowsKinds(const std::string& folder) {
  struct Kind {
    const char* file;
    ClipRecipe recipe;
    bool usualUncompressed;
    std::vector<std::pair<std::string, std::uint32_t>> declared = {};  // header fields patched after muxing
  };
  auto recipe = [](const char* video, const char* pixels, const char* audio, const char* samples, int channels,
                   int rate, bool bottomUp) {
    ClipRecipe r;
    r.videoCodec = video, r.pixels = pixels, r.audioCodec = audio, r.samples = samples;
    r.channels = channels, r.sampleRate = rate, r.bottomUp = bottomUp;
    return r;
  };
  const Kind kinds[] = {
      {"bgr24.avi", recipe("rawvideo", "bgr24", "pcm_s16le", "s16", 2, 22050, true), true},
      {"topdown.avi", recipe("rawvideo", "bgr24", "pcm_s16le", "s16", 1, 11025, false), false},
      {"msvideo1.avi", recipe("msvideo1", "rgb555le", "pcm_u8", "u8", 1, 8000, false), false},
      {"cinepak.avi", recipe("cinepak", "rgb24", "adpcm_ms", "s16", 1, 11025, false), false},
      {"msvideo1-larger.avi", recipe("msvideo1", "rgb555le", "pcm_u8", "u8", 1, 8000, false), false,
       {{"width", 32}, {"height", 24}}},
  };
  for (const Kind& kind : kinds) {
    const std::string path = folder + "/" + kind.file;
    orbuno::testing::WriteClip(path, kind.recipe);
    if (kind.usualUncompressed) MakeUsualUncompressed(path);
    if (!kind.declared.empty()) orbuno::testing::PatchVideoHeader(path, kind.declared);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool seeds = argc == 3 && std::strcmp(argv[1], "--seeds") == 0;
  if (argc != 2 && !seeds) {
    std::fputs("usage: orbuno_test_clips [--seeds] OUTDIR\n", stderr);
    return 2;
  }
  try {
    if (seeds)
      WriteSeeds(argv[2]);
    else
      WriteWindowsKinds(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orbuno_test_clips: %s\n", error.what());
    return 1;
  }
  return 0;
}
