// Conversion speed and memory on a rich-edit log, its growth, and the two
// deep-nesting inputs. With "--write-log FILE LINES" it writes the log
// instead, for the side-by-side run of bench/rtf2html/run.sh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "richedit_log.h"
#include "shapes.h"
#include "rtf2html/RtfToHtml.h"

// ---- resident memory: what a conversion adds at its peak ----

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 where there is
// none.
std::int64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':') {
      return std::atoll(line.c_str() + length + 1) * 1024;
    }
  }
  return 0;
}

// Starts a new peak: the high-water mark falls back to what is resident now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

namespace {

using orbuno::rtf2html::ConvertRtfToHtml;

// Runs the conversion and reports input MB/s and the memory it added at
// its peak (resident pages, the HTML it returns included; the largest of
// the runs) as a multiple of the input size.
void Measure(benchmark::State& state, const std::string& rtf) {
  std::int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetPeak();
    const std::int64_t before = StatusBytes("VmRSS");
    state.ResumeTiming();
    std::string html = ConvertRtfToHtml(rtf, "", "");
    benchmark::DoNotOptimize(html);
    state.PauseTiming();
    peak = std::max(peak, StatusBytes("VmHWM") - before);
    html = std::string();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rtf.size()));
  state.counters["input_MB"] = static_cast<double>(rtf.size()) / 1e6;
  state.counters["peak_memory_x_input"] = static_cast<double>(peak) / static_cast<double>(rtf.size());
}

void BM_RichEditLog(benchmark::State& state) {
  Measure(state, orbuno::bench::RichEditLog(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RichEditLog)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CyrillicRichEditLog(benchmark::State& state) {
  Measure(state, orbuno::bench::CyrillicRichEditLog(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_CyrillicRichEditLog)->Arg(20'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The processor time (user and system) of one conversion of `rtf`: on a
// machine shared with other work, wall time says more about the others.
double Seconds(const std::string& rtf) {
  const std::clock_t start = std::clock();
  benchmark::DoNotOptimize(ConvertRtfToHtml(rtf, "", ""));
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// A small and a large input converted in turns, so that both meet the same
// load on the shared machine; the best processor time of each counts, and
// "growth_x" is their ratio.
void GrowthInTurns(benchmark::State& state, const std::string& small, const std::string& large,
                   const char* smallCounter, const char* largeCounter) {
  double bestSmall = std::numeric_limits<double>::infinity();
  double bestLarge = bestSmall;
  for (auto _ : state) {
    bestSmall = std::min(bestSmall, Seconds(small));
    bestLarge = std::min(bestLarge, Seconds(large));
  }
  state.counters[smallCounter] = bestSmall * 1e3;
  state.counters[largeCounter] = bestLarge * 1e3;
  state.counters["growth_x"] = bestLarge / bestSmall;
}

// Ten times the input against once (at most 12 is the aim).
void BM_RichEditLogGrowth(benchmark::State& state) {
  GrowthInTurns(state, orbuno::bench::RichEditLog(20'000), orbuno::bench::RichEditLog(200'000), "once_ms",
                "ten_times_ms");
}
BENCHMARK(BM_RichEditLogGrowth)->Unit(benchmark::kMillisecond)->Iterations(15);

// An input of size n against one of 4n: linear work gives about 4, and
// under 6 is the aim.
void Growth(benchmark::State& state, std::string (*make)(int)) {
  const int n = static_cast<int>(state.range(0));
  GrowthInTurns(state, make(n), make(4 * n), "n_ms", "4n_ms");
}

void BM_GrowthManyFonts(benchmark::State& state) { Growth(state, orbuno::bench::ManyFonts); }
BENCHMARK(BM_GrowthManyFonts)->Arg(40'000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GrowthMergingTables(benchmark::State& state) { Growth(state, orbuno::bench::MergingTables); }
BENCHMARK(BM_GrowthMergingTables)->Arg(50'000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GrowthDeepMergingTables(benchmark::State& state) { Growth(state, orbuno::bench::DeepMergingTables); }
BENCHMARK(BM_GrowthDeepMergingTables)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NestedGroups(benchmark::State& state) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  Measure(state, std::string(depth, '{') + "\\b x" + std::string(depth, '}'));
}
BENCHMARK(BM_NestedGroups)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_NestedRowDefinitions(benchmark::State& state) {
  std::string rtf;
  for (std::int64_t i = 0; i < state.range(0); ++i) rtf += "{\\trowd\\cellx180 a";
  rtf += std::string(static_cast<std::size_t>(state.range(0)), '}');
  Measure(state, rtf);
}
BENCHMARK(BM_NestedRowDefinitions)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write-log") == 0) {
    std::ofstream(argv[2], std::ios::binary) << orbuno::bench::RichEditLog(std::atoi(argv[3]));
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--write-cyrillic-log") == 0) {
    std::ofstream(argv[2], std::ios::binary) << orbuno::bench::CyrillicRichEditLog(std::atoi(argv[3]));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
