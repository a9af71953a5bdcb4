// The clip natively: decoding and drawing one 400 x 400 frame of the shipped
// clip, as the player does on each tick; and a whole pass of the real player
// on the real clock: how late it ends and how much processor time it takes.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "avi/dcAVI.h"
#include "clip.h"
#include "platform/avi.h"
#include "platform/controls.h"
#include "platform/headless.h"
#include "platform/raster.h"
#include "platform/system.h"

namespace {

using namespace orbuno;
using namespace orbuno::platform;

void DecodeAndDrawOneFrame(benchmark::State& state) {
  auto file = DefaultAviServices().Open(ORBUNO_CLIP);
  auto video = file->GetStream(kStreamTypeVideo);
  auto reader = video->GetFrameOpen();
  const int frames = video->Info().length;
  Form form("TBenchForm", BorderStyle::kNone, 400, 400);
  form.Show();
  WindowSurface surface(form);
  const NativeHandle drawDib = DrawDibOpen();
  int position = 0;
  for (auto _ : state) {
    const DibView dib{reader->GetFrame(position)};
    DrawDibDraw(drawDib, surface.Surface(), {0, 0, 400, 400}, dib, {0, 0, 400, 400});
    position = (position + 1) % frames;  // in order, as a pass goes
  }
  DrawDibClose(drawDib);
}
BENCHMARK(DecodeAndDrawOneFrame)->Unit(benchmark::kMillisecond);

// A clip of the shipped one's kind (400 x 400 pictures of 8 bits at 10 a
// second, 16-bit PCM at 11025 Hz) but 100 frames long, so that one pass is
// 100 frames; written by the same encoder as the shipped clip, once a run.
class HundredFrameClip {
 public:
  static constexpr int kFrames = 100;

  HundredFrameClip() {
    datagen::Clip clip;
    clip.palette.resize(256 * 4);
    for (int i = 0; i < 256; ++i) {
      clip.palette[i * 4] = std::uint8_t(i);
      clip.palette[i * 4 + 1] = std::uint8_t(255 - i);
      clip.palette[i * 4 + 2] = std::uint8_t(i * 7);
    }
    const int side = datagen::kClipSize;
    for (int f = 0; f < kFrames; ++f) {
      std::vector<std::uint8_t> frame(std::size_t(side) * side);
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) frame[std::size_t(y) * side + x] = std::uint8_t(x + y + 4 * f);
      clip.frames.push_back(std::move(frame));
    }
    const int samples = kFrames * datagen::kClipSampleRate / datagen::kClipFramesPerSecond;
    for (int n = 0; n < samples; ++n)
      clip.sound.push_back(std::int16_t(8000 * std::sin(2 * M_PI * 440 * n / datagen::kClipSampleRate)));
    const std::vector<std::uint8_t> bytes = datagen::EncodeAvi(clip);
    path_ = (std::filesystem::temp_directory_path() / ("orbuno-bench-" + std::to_string(::getpid()) + ".avi")).string();
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ~HundredFrameClip() { std::filesystem::remove(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

double ProcessCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One pass of 100 frames by the real player, with its sound on the headless
// wave device, on the real clock. Counters: how late the pass ended against
// 100 periods (end_late_ms, the target is under one period), the latest any
// frame came against its own time (worst_frame_late_ms), and the processor
// time of the whole process over the pass's wall time (cpu_percent, of one
// core; the target is under 5).
void PlayHundredFramesOnTheRealClock(benchmark::State& state) {
  static const HundredFrameClip clip;
  headless::UseRealClock();
  for (auto _ : state) {
    Form window("TBenchPlayer", BorderStyle::kNone, 400, 400);
    TDCAVIPlayer player(&window, "aviPlayer");
    player.SetTransparent(false);
    player.SetFileName(clip.Path());
    if (!player.Opened() || player.FrameCount() != HundredFrameClip::kFrames) {
      state.SkipWithError("the clip did not open");
      break;
    }
    window.Show();
    using Clock = std::chrono::steady_clock;
    Clock::time_point started = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - started).count(); };
    std::vector<double> drawnAt(HundredFrameClip::kFrames, -1);
    double stoppedAt = -1;
    player.OnFrameDrawn = [&](TDCAVIPlayer& p, std::int32_t position) {
      if (p.Active() && position >= 0 && position < HundredFrameClip::kFrames && drawnAt[position] < 0)
        drawnAt[position] = elapsed();
    };
    player.OnStop = [&](TDCAVIPlayer&) { stoppedAt = elapsed(); };
    const double cpuBefore = ProcessCpuMilliseconds();
    started = Clock::now();
    player.Play(0, HundredFrameClip::kFrames - 1, 1);
    const double playReturned = elapsed();
    const double period = player.FramePeriod();
    RunMessageLoop([&] { return stoppedAt >= 0; }, std::uint32_t(period * HundredFrameClip::kFrames * 2));
    const double wall = elapsed(), cpu = ProcessCpuMilliseconds() - cpuBefore;
    if (stoppedAt < 0) {
      state.SkipWithError("the pass did not end");
      break;
    }
    double worst = 0;
    for (int k = 0; k < HundredFrameClip::kFrames; ++k)
      worst = std::max(worst, drawnAt[k] < 0 ? INFINITY : drawnAt[k] - k * period);
    state.counters["period_ms"] = period;
    state.counters["play_call_ms"] = playReturned;
    state.counters["end_late_ms"] = stoppedAt - HundredFrameClip::kFrames * period;
    state.counters["worst_frame_late_ms"] = worst;
    state.counters["cpu_percent"] = 100 * cpu / wall;
  }
  headless::UseVirtualClock();
}
BENCHMARK(PlayHundredFramesOnTheRealClock)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
