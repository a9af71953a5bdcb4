// Clips as users make them (written with FFmpeg's encoders, as the tests
// write them): the peak resident memory of opening a clip and playing it
// once with its sound, above the process's own baseline (target: under
// 64 MB for every clip), and how soon the first frame of a one-frame clip
// with 30 minutes of 48 kHz stereo sound comes after the start (target:
// within one period).
//
// Each clip is played in a child process of its own, so that its peak is
// its own: the baseline is the child's resident memory before the clip is
// opened, when the peak is also reset.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "avi/dcAVI.h"
#include "avi/dcAVI_clip.h"
#include "clip_encoder.h"
#include "platform/controls.h"
#include "platform/headless.h"
#include "platform/system.h"

namespace {

namespace fs = std::filesystem;
using namespace orbuno;
using namespace orbuno::platform;
using testing::ClipRecipe;

long long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stoll(line.substr(std::strlen(field)));
  return -1;
}

// Runs `work` in a child process; the number it returns, or NaN when the child failed.
double InChild(const std::function<double()>& work) {
  int pipe[2];
  if (::pipe(pipe) != 0) return NAN;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    const double value = work();
    (void)!::write(pipe[1], &value, sizeof value);
    ::_exit(0);
  }
  ::close(pipe[1]);
  double value = NAN;
  if (::read(pipe[0], &value, sizeof value) != sizeof value) value = NAN;
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? value : NAN;
}

// The clips, written once a run into a folder of their own.
class Clips {
 public:
  Clips() : folder_(fs::temp_directory_path() / ("orbuno-clip-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
  }
  ~Clips() { fs::remove_all(folder_); }

  std::string Path(const std::string& name, const ClipRecipe& recipe,
                   const std::vector<std::pair<std::string, std::uint32_t>>& fields = {}) {
    const fs::path path = folder_ / name;
    if (!fs::exists(path)) {
      testing::WriteClip(path.string(), recipe);
      if (!fields.empty()) testing::PatchVideoHeader(path.string(), fields);
    }
    return path.string();
  }

 private:
  fs::path folder_;
};

Clips& TheClips() {
  static Clips clips;
  return clips;
}

ClipRecipe Recipe(const char* video, const char* pixels, int width, int height, int frames) {
  ClipRecipe r;
  r.videoCodec = video, r.pixels = pixels, r.width = width, r.height = height, r.frames = frames;
  r.framesPerSecond = 10, r.keyEvery = 8, r.audioCodec = "pcm_s16le", r.sampleRate = 22050;
  return r;
}

ClipRecipe LongSound(double seconds) {
  ClipRecipe r = Recipe("rawvideo", "bgr24", 64, 48, 1);
  r.channels = 2, r.sampleRate = 48000, r.audioSeconds = seconds;
  return r;
}

// An opaque player filling a shown window, as the ball has it.
struct Stage {
  Form window{"TBenchPlayer", BorderStyle::kNone, 400, 400};
  TDCAVIPlayer player{&window, "aviPlayer"};
  Stage() {
    window.Show();
    player.SetTransparent(false);
  }
};

// Opens the clip and plays it once from its first frame to one past its
// last, on the virtual clock, with its sound on the headless wave device.
// Counter: the peak resident memory above the baseline, in MB.
void PeakMemoryOfAPass(benchmark::State& state, const std::function<std::string()>& clip) {
  const std::string path = clip();
  for (auto _ : state) {
    const double mb = InChild([&] {
      headless::UseVirtualClock();
      Stage stage;
      TDCAVIPlayer& player = stage.player;
      headless::Pump();
      const long long baseline = StatusKilobytes("VmRSS:");
      std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
      player.SetFileName(path);
      if (player.Opened()) {
        player.Play(std::uint16_t(player.StartFrame()), std::uint16_t(player.FrameCount()), 1);
        headless::Advance(std::uint32_t(player.FramePeriod()) * std::uint32_t(player.FrameCount() + 2));
      }
      return double(StatusKilobytes("VmHWM:") - baseline) / 1024;
    });
    if (std::isnan(mb)) {
      state.SkipWithError("the child failed");
      break;
    }
    state.counters["peak_above_baseline_mb"] = mb;
  }
}

#define ORBUNO_CLIP_MEMORY(name, ...)                                                                         \
  BENCHMARK_CAPTURE(PeakMemoryOfAPass, name, [] { return std::string(__VA_ARGS__); })->Iterations(1)->Unit( \
      benchmark::kMillisecond)

ORBUNO_CLIP_MEMORY(shipped, ORBUNO_CLIP);
ORBUNO_CLIP_MEMORY(uncompressed_400, TheClips().Path("raw400.avi", Recipe("rawvideo", "bgr24", 400, 400, 12)));
ORBUNO_CLIP_MEMORY(h264_bframes_640, [] {
  ClipRecipe r = Recipe("libx264", "yuv420p", 640, 480, 40);
  r.bFrames = 3;
  return TheClips().Path("h264.avi", r);
}());
ORBUNO_CLIP_MEMORY(mpeg4_bframes_640, [] {
  ClipRecipe r = Recipe("mpeg4", "yuv420p", 640, 480, 40);
  r.bFrames = 2;
  return TheClips().Path("mpeg4.avi", r);
}());
ORBUNO_CLIP_MEMORY(mjpeg_4096_declared_100,
                   TheClips().Path("mjpeg4096.avi", Recipe("mjpeg", "yuvj420p", 4096, 4096, 2),
                                   {{"width", 100}, {"height", 100}}));
ORBUNO_CLIP_MEMORY(mjpeg_5000_wide_declared_100,
                   TheClips().Path("mjpeg5000.avi", Recipe("mjpeg", "yuvj420p", 5000, 64, 3),
                                   {{"width", 100}, {"height", 100}}));
ORBUNO_CLIP_MEMORY(mjpeg_8200x2100_declared_100,
                   TheClips().Path("mjpeg8200.avi", Recipe("mjpeg", "yuvj420p", 8200, 2100, 2),
                                   {{"width", 100}, {"height", 100}}));
ORBUNO_CLIP_MEMORY(declared_32767, TheClips().Path("declared32767.avi", Recipe("rawvideo", "bgr24", 64, 48, 6),
                                                   {{"width", 32767}, {"height", 32767}}));
ORBUNO_CLIP_MEMORY(sound_30_minutes, TheClips().Path("sound30.avi", LongSound(1800)));

// The one-frame clip with 30 minutes of sound on the real clock: from the
// file name being set (the clip opens) and the pass started to its first
// frame drawn. Counters: first_frame_ms and the clip's period_ms.
void FirstFrameWithThirtyMinutesOfSound(benchmark::State& state) {
  const std::string path = TheClips().Path("sound30.avi", LongSound(1800));
  for (auto _ : state) {
    const double first = InChild([&] {
      headless::UseRealClock();
      Stage stage;
      TDCAVIPlayer& player = stage.player;
      using Clock = std::chrono::steady_clock;
      double drawn = -1;
      const Clock::time_point started = Clock::now();
      player.OnFrameDrawn = [&](TDCAVIPlayer& p, std::int32_t) {
        if (p.Active() && drawn < 0) drawn = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      };
      player.SetFileName(path);
      player.Play(0, std::uint16_t(player.FrameCount()), 1);
      RunMessageLoop([&] { return drawn >= 0; }, 5000);
      return drawn;
    });
    const OpenedClip clip = OpenClip(DefaultAviServices(), path);
    const double period = clip.video ? double(ClipFramePeriod(clip.video->Info())) : NAN;
    if (std::isnan(first) || first < 0) {
      state.SkipWithError("no frame came");
      break;
    }
    state.counters["first_frame_ms"] = first;
    state.counters["period_ms"] = period;
  }
}
BENCHMARK(FirstFrameWithThirtyMinutesOfSound)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
