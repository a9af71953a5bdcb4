// orbuno-avi make on the largest inputs it takes, made here with FFmpeg's
// encoders: ten seconds of 4K 10-bit HEVC at 30 pictures a second (libx265)
// and an 8192 x 8192 PNG, each run as a process of its own on one core and
// on all the machine's cores. Its peak resident memory (`peak_mb`, the whole
// process) against the target of one decoded input picture (`picture_mb`)
// plus 150 MB (`target_mb`; `within_target` is 1 when it holds), and its
// wall time. A 16-bit 8192 x 8192 PNG, whose one picture (384 MB) is past
// what the maker decodes, is refused: `exit_status` 1 and a small peak.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "make_inputs.h"

namespace {

namespace fs = std::filesystem;
using orbuno::testing::Rgb;

constexpr double kMb = 1024.0 * 1024.0;

// The inputs, written once a run into a folder of their own.
class Inputs {
 public:
  Inputs() : folder_(fs::temp_directory_path() / ("orbuno-make-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
  }
  ~Inputs() { fs::remove_all(folder_); }

  std::string Hevc() {
    const fs::path path = folder_ / "4k-hevc-10bit-10s.mp4";
    if (!fs::exists(path)) orbuno::testing::WriteHevc10(path.string(), 3840, 2160, 30, 300);
    return path.string();
  }
  std::string Png(bool sixteenBits) {
    const fs::path path = folder_ / (sixteenBits ? "8k-16bit.png" : "8k.png");
    if (!fs::exists(path))
      orbuno::testing::WritePng(
          path.string(), 8192, 8192,
          [](int, int x, int y) -> Rgb { return {std::uint8_t(x / 32), std::uint8_t(y / 32), std::uint8_t((x + y) / 64)}; },
          sixteenBits);
    return path.string();
  }
  std::string Clip() const { return (folder_ / "clip.avi").string(); }

 private:
  fs::path folder_;
};

Inputs& TheInputs() {
  static Inputs inputs;
  return inputs;
}

struct Run {
  int status = -1;
  double peakMb = 0, seconds = 0;
};

// orbuno-avi make INPUT CLIP, on the first core only when `oneCore`.
Run Make(const std::string& input, bool oneCore) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (oneCore) {
      cpu_set_t allowed, one;
      CPU_ZERO(&one);
      if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
          if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &one);
            break;
          }
      if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(126);
    }
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    const std::string clip = TheInputs().Clip();
    ::execl(ORBUNO_AVI_EXE, ORBUNO_AVI_EXE, "make", input.c_str(), clip.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakMb = double(usage.ru_maxrss) * 1024 / kMb;
  return run;
}

void Report(benchmark::State& state, const std::string& input, double pictureBytes) {
  const bool oneCore = state.range(0) == 1;
  Run run;
  for (auto _ : state) {
    run = Make(input, oneCore);
    state.SetIterationTime(run.seconds);
  }
  state.counters["cores"] = oneCore ? 1 : double(::sysconf(_SC_NPROCESSORS_ONLN));
  state.counters["exit_status"] = run.status;
  state.counters["peak_mb"] = run.peakMb;
  state.counters["picture_mb"] = pictureBytes / kMb;
  state.counters["target_mb"] = pictureBytes / kMb + 150;
  state.counters["within_target"] = run.peakMb <= pictureBytes / kMb + 150 ? 1 : 0;
}

void BM_Make4kHevc10Bit(benchmark::State& state) {
  // 4:2:0 in 16-bit words.
  Report(state, TheInputs().Hevc(), 3840.0 * 2160 * 2 * 1.5);
}

void BM_Make8kPng(benchmark::State& state) { Report(state, TheInputs().Png(false), 8192.0 * 8192 * 3); }

void BM_Make8kPng16BitRefused(benchmark::State& state) { Report(state, TheInputs().Png(true), 0); }

}  // namespace

BENCHMARK(BM_Make4kHevc10Bit)->ArgName("one_core")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Make8kPng)->ArgName("one_core")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Make8kPng16BitRefused)->ArgName("one_core")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
