// orbuno-avi: tells whether the plug-in can play a clip, writes single
// frames as the frame reader gives them, and plays a clip with the real
// player control on the real clock.
//
//   orbuno-avi info FILE
//   orbuno-avi frame FILE N OUT.png
//   orbuno-avi play FILE [--first N] [--last N] [--count N] [--sound-out OUT.wav]
//   orbuno-avi make INPUT OUT.avi [OPTIONS]   (builds with FFmpeg; see make.cpp)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "avi/dcAVI.h"
#include "avi/dcAVI_clip.h"
#include "platform/avi.h"
#include "platform/console.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/files/interrupted.h"
#include "platform/files_aside.h"
#include "platform/imaging/imaging.h"
#include "platform/raster.h"
#include "platform/system.h"
#include "platform/text.h"
#ifndef _WIN32
#include "platform/headless.h"
#include "platform/headless_media.h"
#endif
#ifdef ORBUNO_AVI_MAKE
#include "make.h"
#endif

namespace orbuno::avitool {
namespace {

using namespace platform;

// 0 for success, 1 for a clip that cannot be played or a file that cannot be written, 2 for bad
// usage.
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

// Prints the synopsis to stderr; the make line appears only in builds with ORBUNO_AVI_MAKE.
// Returns the usage status so callers can write `return Usage();`.
int Usage() {
  std::fputs(
      "usage: orbuno-avi info FILE\n"
      "       orbuno-avi frame FILE N OUT.png\n"
      "       orbuno-avi play FILE [--first N] [--last N] [--count N] [--sound-out OUT.wav]\n"
#ifdef ORBUNO_AVI_MAKE
      "       orbuno-avi make INPUT OUT.avi [OPTIONS]   (orbuno-avi make --help)\n"
#endif
      ,
      stderr);
  return kExitUsage;
}

// A whole base-10 number or nothing. Empty text, trailing characters ("12x"), strtoll overflow and
// values outside the 32-bit signed range are refused, so callers can cast the result to int32_t
// unchanged. A sign is allowed, so "-5" parses.
std::optional<long long> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return value;
}

// The clip as the player opens it, by its UTF-8 name.
OpenedClip Open(const std::string& path) { return OpenClip(DefaultAviServices(), path); }

// The system's reasons are in its ANSI code page; the names are UTF-8.
int CannotPlay(const std::string& path, const std::string& why) {
  Print(stderr, "orbuno-avi: %s: cannot be played: %s\n", path.c_str(), ToUtf8(FromAnsi(why)).c_str());
  return kExitFailed;
}

// Prints name=value lines. Width and height are subtracted in long long, so corner values near the
// 32-bit limits do not overflow.
int Info(const std::string& path) {
  OpenedClip clip = Open(path);
  if (!clip.reader) return CannotPlay(path, clip.why);
  // The clip passed the player's checks: its numbers fit in 32 bits.
  const AviStreamInfo info = clip.video->Info();
  Print(stdout, "frames=%d\nwidth=%lld\nheight=%lld\nstart=%d\nperiod_ms=%lld\n", info.length,
              (long long)info.frame.right - info.frame.left, (long long)info.frame.bottom - info.frame.top, info.start,
              (long long)ClipFramePeriod(info));
  Print(stdout, "audio=%d\n", clip.audio ? 1 : 0);
  if (clip.audio) {
    const AviStreamInfo a = clip.audio->Info();
    const std::vector<std::uint8_t> format = clip.audio->ReadFormat();
    std::uint16_t tag = 0, channels = 0, block = 0, bits = 0;
    std::uint32_t rate = 0;
    // A format shorter than 16 bytes leaves all five fields at zero. Otherwise they are copied
    // from offsets 0, 2, 4, 12 and 14: format tag, channels, rate, block size and bits.
    if (format.size() >= 16) {
      std::memcpy(&tag, &format[0], 2);
      std::memcpy(&channels, &format[2], 2);
      std::memcpy(&rate, &format[4], 4);
      std::memcpy(&block, &format[12], 2);
      std::memcpy(&bits, &format[14], 2);
    }
    Print(stdout, "audio_format=%u\naudio_channels=%u\naudio_rate=%u\naudio_bits=%u\naudio_block=%u\n", tag, channels,
                rate, bits, block);
    Print(stdout, "audio_sample_size=%d\naudio_start=%d\naudio_length=%d\n", a.sampleSize, a.start, a.length);
  }
  return kExitOk;
}

// An error of the platform's files (which names them whole), or of the
// picture it could not write.
int Failed(const std::exception& error) {
  Print(stderr, "orbuno-avi: %s\n", ErrorText(error).c_str());
  return kExitFailed;
}

// The steps run in a fixed order: check N, refuse standard output, check the target, and only then
// open the clip and decode.
int Frame(const std::string& path, const std::string& number, const std::string& out) {
  const std::optional<long long> n = Number(number);
  if (!n) return Usage();
  if (out == "-") {
    PrintText(stderr, "orbuno-avi: the frame is not written to standard output: name a file for OUT.png\n");
    return Usage();
  }
  try {
    // The clip's name is passed as the one input, and the check runs before any decoding, so a
    // target it rejects costs no work.
    CheckTarget(FromUtf8(out), {FromUtf8(path)});
  } catch (const IoError& error) {
    return Failed(error);
  }
  OpenedClip clip = Open(path);
  if (!clip.reader) return CannotPlay(path, clip.why);
  const std::span<const std::uint8_t> dib = clip.reader->GetFrame(std::int32_t(*n));
  // An empty span from GetFrame means there is no frame at that position; nothing is written.
  if (dib.empty()) {
    Print(stderr, "orbuno-avi: %s: no frame at position %lld\n", path.c_str(), *n);
    return kExitFailed;
  }
  try {
    const std::vector<std::uint8_t> png = EncodePng(DecodeDib(dib));
    // The PNG is encoded whole before the write starts, so an encoding failure leaves OUT.png
    // untouched.
    WriteFileAside(FromUtf8(out), std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  } catch (const std::exception& error) {
    return Failed(error);
  }
  return kExitOk;
}

// Options come in pairs of name and value. A name with no value after it, an unknown name or a bad
// number is a usage error, so "--first 3 --count" fails at --count. Without --count it plays once.
int Play(const std::string& path, const std::vector<std::string>& options) {
  std::optional<long long> first, last, count = 1;
  std::string soundOut;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::string& option = options[i];
    if (i + 1 >= options.size()) return Usage();
    const std::string& value = options[++i];
    if (option == "--first") first = Number(value);
    else if (option == "--last") last = Number(value);
    else if (option == "--count") count = Number(value);
    else if (option == "--sound-out") soundOut = value;
    else return Usage();
    if ((option == "--first" && !first) || (option == "--last" && !last) || (option == "--count" && !count))
      return Usage();
  }
#ifdef _WIN32
  if (!soundOut.empty()) {
    PrintText(stderr, "orbuno-avi: --sound-out is for the headless wave device only\n");
    return kExitUsage;
  }
#else
  // The headless player is set to run on the real clock, and its wave output goes to the
  // --sound-out name.
  headless::UseRealClock();
  headless::RecordWaveOut(soundOut);
#endif
  {
    // The clip is opened only to test that it can be played, with the player's reason on failure;
    // it is closed at the brace, before the player opens the file itself.
    OpenedClip clip = Open(path);
    if (!clip.reader) return CannotPlay(path, clip.why);
  }
  using Clock = std::chrono::steady_clock;
  Clock::time_point started = Clock::now();
  // Captures `started` by reference, so resetting it just before Play makes every printed time
  // count from the start of play.
  auto elapsed = [&] {
    return (long long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  };

  Form window("TOrbunoAviPlayer", BorderStyle::kSingle, 100, 100);
  window.SetText(u"orbuno-avi");
  TDCAVIPlayer player(&window, "aviPlayer");
  player.SetTransparent(false);
  bool stopped = false;
  long long stoppedAt = 0;
  player.OnOpen = [](TDCAVIPlayer& p) { Print(stdout, "open frames=%d\n", p.FrameCount()); };
  player.OnStart = [](TDCAVIPlayer&) { Print(stdout, "start\n"); };
  player.OnFrameDrawn = [&](TDCAVIPlayer&, std::int32_t position) {
    if (!player.Active()) return;  // the stop's own drawing
    Print(stdout, "frame %d t=%lld\n", position, elapsed());
    std::fflush(stdout);
  };
  player.OnStop = [&](TDCAVIPlayer&) {
    stoppedAt = elapsed();
    stopped = true;
  };
  player.SetFileName(path);
  // The player may still refuse a clip that Open accepted; its own reason is then reported.
  if (!player.Opened()) return CannotPlay(path, player.OpenFailure());
  window.SetBounds({0, 0, player.FrameWidth(), player.FrameHeight()});
  window.CenterOnScreen();
  window.Show();
  started = Clock::now();
  // Without --first, play starts at the clip's start frame, and without --last it runs to
  // FrameCount.
  player.Play(std::uint16_t(first.value_or(player.StartFrame())), std::uint16_t(last.value_or(player.FrameCount())),
              std::int32_t(*count));
  // Messages are handled until OnStop sets `stopped`.
  RunMessageLoop([&] { return stopped; }, 0x7FFFFFFF);
  // The step that ends the pass follows the stop: let it finish.
  RunMessageLoop([] { return false; }, 0);
  // The time is the one OnStop recorded, not the time after the extra loop.
  Print(stdout, "stop position=%d t=%lld\n", player.Position(), stoppedAt);
#ifndef _WIN32
  // A failed wave recording is found only after playing and turns the run into a failure.
  if (!headless::WaveRecordError().empty()) {
    Print(stderr, "orbuno-avi: the sound was not written: %s\n", headless::WaveRecordError().c_str());
    return kExitFailed;
  }
#endif
  return kExitOk;
}

// The arguments after the program's name are dispatched by exact shape: info needs one more, frame
// three, play at least the file. Anything else, including a known command with the wrong count,
// prints usage.
int Main(int argc, char** argv) {
  // This is set up before any command runs.
  RemoveTemporariesOnInterrupt();
  std::vector<std::string> args = CommandLineArguments(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  if (args.size() == 2 && args[0] == "info") return Info(args[1]);
  if (args.size() == 4 && args[0] == "frame") return Frame(args[1], args[2], args[3]);
  if (args.size() >= 2 && args[0] == "play") return Play(args[1], {args.begin() + 2, args.end()});
#ifdef ORBUNO_AVI_MAKE
  if (!args.empty() && args[0] == "make") return MakeCommand({args.begin() + 1, args.end()});
#endif
  return Usage();
}

}  // namespace
}  // namespace orbuno::avitool

int main(int argc, char** argv) { return orbuno::avitool::Main(argc, argv); }
