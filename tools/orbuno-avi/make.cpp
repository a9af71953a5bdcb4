/*
 * Turns the make command's arguments into a finished clip. ParseOptions checks them into
 * MakeOptions, and MakeCommand checks that the output can be written before any decoding starts.
 * MakeClip then reads pictures from ClipPictures one ahead of the one it writes, cuts that
 * picture's share of sound from ReadSound's samples, and feeds both to ClipWriter. The returned
 * Made becomes the name=value summary on stdout. A usage error prints the help to stderr with
 * status 2; an exception thrown while making gives status 1.
 */
#include "make.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "make_ffmpeg.h"
#include "make_pictures.h"
#include "make_progress.h"
#include "make_sound.h"
#include "make_system.h"
#include "make_writer.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/text.h"
#include "ui/u_aniball.h"

namespace orbuno::avitool {
namespace {

constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;
// ParseOptions holds --fps to kMinFps..kMaxFps; kDefaultFps is used when --fps is not given.
constexpr int kMinFps = 10, kMaxFps = 25, kDefaultFps = 15;
// Caps --seconds and also the frame count, which is int(kMaxSeconds) * fps, so 150 pictures at 15
// fps.
constexpr double kMaxSeconds = 10;

// The rectangle in the text is read from TAnimForm::kAnswerRect, so the help always names the area
// the player writes over; each %% is a literal percent sign for Print.
void PrintHelp(std::FILE* to) {
  const platform::Rect& r = TAnimForm::kAnswerRect;
  platform::Print(to,
               "usage: orbuno-avi make INPUT OUT.avi [--sound FILE] [--seconds S] [--fps N]\n"
               "                       [--codec msvideo1|cinepak|rgb8] [--darken-last]\n"
               "\n"
               "Makes a clip for the ball from anything FFmpeg reads: a video (MP4, WebM, ...),\n"
               "an animated GIF, a still picture, or numbered pictures (pictures%%03d.png).\n"
               "The clip plays in the plug-in on Windows with Windows' own decoders.\n"
               "\n"
               "  The pictures are scaled to cover 400 x 400 and cropped to their centre, so the\n"
               "  ball's round window holds the middle; video a phone stored on its side is\n"
               "  turned upright as players show it.\n"
               "  --fps N        %d to %d pictures a second (default %d)\n"
               "  --seconds S    the clip's length, at most %g (default: the input's, at most %g;\n"
               "                 a still picture makes one picture); an input shorter than S\n"
               "                 holds its last picture\n"
               "  --codec C      msvideo1 (Microsoft Video 1, the default), cinepak (slow to\n"
               "                 make: a second or more a picture), or rgb8 (uncompressed\n"
               "                 8-bit pictures of 256 fixed colours, dithered)\n"
               "  --sound FILE   the sound from FILE instead of the input's own; it is stored\n"
               "                 as 16-bit mono PCM at %d Hz (with neither there is no sound)\n"
               "  --darken-last  darken the answer's rectangle on the last picture\n"
               "\n"
               "The answer is written in white on the clip's last picture, inside the rectangle\n"
               "from (%d, %d) to (%d, %d): keep that part of the last picture dark, or give\n"
               "--darken-last.\n"
               "\n"
               "Prints the clip's name=value summary. Exit status: 0 made; 1 an input cannot\n"
               "be read or has no video, or OUT.avi cannot be written (it then stays as it\n"
               "was); 2 usage error.\n%s",
               kMinFps, kMaxFps, kDefaultFps, kMaxSeconds, kMaxSeconds, kSoundRate, r.left, r.top, r.right,
               r.bottom, kMakeSystemNote);
}

// Prints the reason, a blank line and the whole help to stderr, and returns the usage status so
// callers can return it directly.
int UsageError(const std::string& why) {
  platform::Print(stderr, "orbuno-avi: %s\n\n", why.c_str());
  PrintHelp(stderr);
  return kExitUsage;
}

// An empty `sound` means the input's own sound is used, and an empty `seconds` means the length
// comes from the input.
struct MakeOptions {
  std::string input, output, sound;
  std::optional<double> seconds;
  int fps = kDefaultFps;
  ClipCodec codec = ClipCodec::kMsVideo1;
  bool darkenLast = false;
};

// The options, or the reason they are wrong.
std::optional<MakeOptions> ParseOptions(const std::vector<std::string>& args, std::string& why) {
  MakeOptions options;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--darken-last") {
      options.darkenLast = true;
      continue;
    }
    if (!arg.starts_with("--")) {
      files.push_back(arg);
      continue;
    }
    if (i + 1 >= args.size()) {
      why = arg + " needs a value";
      return std::nullopt;
    }
    const std::string& value = args[++i];
    char* end = nullptr;
    // strtol and strtod set errno only on failure, so it is cleared first; otherwise an earlier
    // error would reject a good number.
    errno = 0;
    if (arg == "--sound") {
      options.sound = value;
    } else if (arg == "--fps") {
      const long fps = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || errno != 0 || fps < kMinFps || fps > kMaxFps) {
        why = "--fps must be a whole number from " + std::to_string(kMinFps) + " to " + std::to_string(kMaxFps);
        return std::nullopt;
      }
      options.fps = int(fps);
    } else if (arg == "--seconds") {
      const double seconds = std::strtod(value.c_str(), &end);
      // The negated range test also rejects NaN: "nan" parses fully, but NaN > 0 is false, so it
      // is refused.
      if (value.empty() || *end != '\0' || errno != 0 || !(seconds > 0 && seconds <= kMaxSeconds)) {
        why = "--seconds must be a number more than 0 and at most 10";
        return std::nullopt;
      }
      options.seconds = seconds;
    } else if (arg == "--codec") {
      if (value == "msvideo1") options.codec = ClipCodec::kMsVideo1;
      else if (value == "cinepak") options.codec = ClipCodec::kCinepak;
      else if (value == "rgb8") options.codec = ClipCodec::kRgb8;
      else {
        why = "--codec must be msvideo1, cinepak or rgb8";
        return std::nullopt;
      }
    } else {
      why = "unknown option " + arg;
      return std::nullopt;
    }
  }
  // Exactly two plain arguments: the first is the input, the second the output; "-" is accepted as
  // an input but not as the output.
  if (files.size() != 2) {
    why = "give one INPUT and one OUT.avi";
    return std::nullopt;
  }
  if (files[1] == "-") {
    why = "the clip is not written to standard output: name a file for OUT.avi";
    return std::nullopt;
  }
  options.input = files[0];
  options.output = files[1];
  return options;
}

// The answer's rectangle at a third of its brightness.
void DarkenAnswerRect(std::vector<std::uint8_t>& rgb) {
  const platform::Rect& r = TAnimForm::kAnswerRect;
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, kClipSide); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, kClipSide); ++x)
      for (int c = 0; c < 3; ++c) {
        std::uint8_t& value = rgb[(std::size_t(y) * kClipSide + std::size_t(x)) * 3 + std::size_t(c)];
        value = std::uint8_t(value / 3);
      }
}

// The counts MakeCommand prints in its summary.
struct Made {
  int frames = 0;
  std::size_t samples = 0;
  bool sound = false;
  int inputWidth = 0, inputHeight = 0;
  std::size_t bytes = 0;
};

Made MakeClip(const MakeOptions& options) {
  // At 15 fps this is 150 frames. With --seconds 2.5 the target is lround(37.5) = 38 frames, and
  // 0.01 seconds rounds to 0, which the clamp raises to 1.
  const int maxFrames = int(kMaxSeconds) * options.fps;
  std::optional<int> frames;
  if (options.seconds) frames = std::clamp(int(std::lround(*options.seconds * options.fps)), 1, maxFrames);
  ClipPictures pictures(options.input, options.fps, frames, maxFrames);
  std::vector<std::uint8_t> picture, next;
  // The first picture is fetched before the loop. Each pass then fetches the following one into
  // `next`, so a failed fetch marks the current picture as the last.
  pictures.Next(picture);

  // The same ten-second cap expressed in samples: maxFrames / fps seconds at kSoundRate.
  const std::size_t maxSamples = std::size_t(maxFrames) * kSoundRate / std::size_t(options.fps);
  std::optional<std::vector<std::int16_t>> sound;
  // A --sound file without sound is an error. An input without sound leaves `sound` empty, and the
  // clip is then made silent.
  if (!options.sound.empty()) {
    sound = ReadSound(options.sound, std::nullopt, maxSamples);
    if (!sound) throw MakeError(options.sound + ": has no sound");
  } else {
    sound = ReadSound(options.input, pictures.StartSeconds(), maxSamples);
  }

  Made made;
  made.sound = sound.has_value();
  made.inputWidth = pictures.InputWidth();
  made.inputHeight = pictures.InputHeight();
  ClipWriter writer(options.output, options.codec, options.fps, made.sound);
  Progress progress(pictures.ExpectedFrames());
  // The swap moves the fetched picture into `picture` for the next pass; the loop ends after
  // writing the picture whose following fetch failed.
  for (bool last = false; !last; std::swap(picture, next)) {
    last = !pictures.Next(next);
    if (last && options.darkenLast) DarkenAnswerRect(picture);
    if (sound) {
      // The sound of this picture's period.
      const auto from = std::size_t(std::int64_t(made.frames) * kSoundRate / options.fps);
      const auto to = std::size_t(std::int64_t(made.frames + 1) * kSoundRate / options.fps);
      const std::size_t begin = std::min(from, sound->size()), end = std::min(to, sound->size());
      writer.AddSound(std::span(*sound).subspan(begin, end - begin));
      made.samples += end - begin;
    }
    writer.AddPicture(picture);
    progress.Show(++made.frames);
  }
  // Finish comes before Bytes is read, so the count covers the whole written file.
  writer.Finish();
  // Lost pictures only give a warning: the clip is still made and the status stays 0.
  if (const std::string loss = pictures.Loss(); !loss.empty())
    platform::Print(stderr, "orbuno-avi: %s: %s\n", options.input.c_str(), loss.c_str());
  made.bytes = writer.Bytes();
  return made;
}

}  // namespace

int MakeCommand(const std::vector<std::string>& args) {
  // --help or -h counts only as the sole argument; mixed with other arguments it fails parsing as
  // an unknown option.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintHelp(stdout);
    return kExitOk;
  }
  std::string why;
  const std::optional<MakeOptions> options = ParseOptions(args, why);
  if (!options) return UsageError(why);
  // A target that could never be written is told before minutes of work;
  // the inputs are the files FFmpeg will open, whatever the names.
  try {
    platform::CheckTarget(platform::FromUtf8(options->output), {platform::FromUtf8(InputFile(options->input)),
                                                                 platform::FromUtf8(InputFile(options->sound))});
  } catch (const platform::IoError& error) {
    platform::Print(stderr, "orbuno-avi: %s\n", platform::ErrorText(error).c_str());
    return kExitFailed;
  }
  // Set up before any FFmpeg call, so the libraries' messages are captured instead of printed.
  QuietLibraries();
  try {
    const Made made = MakeClip(*options);
    // period_ms is rounded, so 15 fps gives 67; seconds is frames / fps, so 38 frames at 15 fps
    // gives 2.533.
    platform::Print(stdout, "file=%s\ncodec=%s\nframes=%d\nwidth=%d\nheight=%d\nfps=%d\nperiod_ms=%ld\nseconds=%.3f\n",
                options->output.c_str(), CodecName(options->codec), made.frames, kClipSide, kClipSide,
                options->fps, std::lround(1000.0 / options->fps), double(made.frames) / options->fps);
    platform::Print(stdout, "audio=%d\n", made.sound ? 1 : 0);
    if (made.sound) platform::Print(stdout, "audio_rate=%d\naudio_bits=16\naudio_channels=1\naudio_samples=%llu\n", kSoundRate,
                                    static_cast<unsigned long long>(made.samples));
    platform::Print(stdout, "darken_last=%d\ninput_width=%d\ninput_height=%d\nbytes=%llu\n", options->darkenLast ? 1 : 0,
                made.inputWidth, made.inputHeight, static_cast<unsigned long long>(made.bytes));
    return kExitOk;
  } catch (const std::exception& error) {
    platform::Print(stderr, "orbuno-avi: %s\n", platform::ErrorText(error).c_str());
    return kExitFailed;
  }
}

}  // namespace orbuno::avitool
