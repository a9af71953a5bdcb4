// The log viewer on logs of 20,000 and 200,000 lines and on 20 MB of random
// bytes: reading and colouring them, and exporting the coloured view as
// HTML. Targets: 200,000 lines opened and coloured in under 1 s and
// exported in under 1 s, the 20,000-line export in under 50 ms, and the
// peak resident memory of the whole process under 8 times the log's size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "ui/u_logform.h"

namespace {

namespace fs = std::filesystem;
namespace headless = orbuno::platform::headless;
using orbuno::TLogForm;

// A log as the plug-in writes it: questions and answers of several lengths,
// some lines without a question.
std::string MakeLog(int lines) {
  static const char* const questions[] = {"Will it rain tomorrow?", "Should I take the new job offer?",
                                          "Is today a lucky day?", ""};
  static const char* const answers[] = {"It is certain.", "Reply hazy, try again.", "Don't count on it.",
                                        "Most likely, but watch the signs."};
  std::string log;
  char line[256];
  for (int i = 0; i < lines; ++i) {
    const char* question = questions[i % 4];
    std::snprintf(line, sizeof line, "(%02d.12.2026 %02d:%02d:%02d)%s%s%s %s\r\n", 1 + i % 28, i / 3600 % 24,
                  i / 60 % 60, i % 60, *question ? " " : "", question, *question ? " -" : "", answers[i / 4 % 4]);
    log += line;
  }
  return log;
}

// Bytes as a damaged or foreign file holds them: line breaks, invalid
// UTF-8, control characters, ")" and "? - " wherever they fall.
std::string RandomBytes(std::size_t size) {
  std::mt19937_64 random(17);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, size - i));
  }
  return bytes;
}

// A field of /proc/self/status in bytes ("VmHWM"); 0 where there is none.
double StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
      return double(std::atoll(line.c_str() + length + 1)) * 1024;
  }
  return 0;
}

// Starts a new peak: the high-water mark falls back to what is resident now.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A folder with the log, the export's target and a form showing the log.
class Fixture {
 public:
  explicit Fixture(const std::string& log)
      : dir_(fs::temp_directory_path() / ("orbuno-logview-bench-" + std::to_string(log.size()))),
        logSize_(double(log.size())) {
    fs::create_directories(dir_);
    path_ = orbuno::platform::FromUtf8((dir_ / "Orbuno.log").string());
    html_ = orbuno::platform::FromUtf8((dir_ / "Orbuno.html").string());
    orbuno::platform::WriteFileBytes(path_, log);
  }
  ~Fixture() { fs::remove_all(dir_); }

  void Open(TLogForm& form) const {
    form.FormShow([this] { return path_; });
  }
  void Export(TLogForm& form) const {
    headless::QueueDialogAnswer({.kind = headless::DialogAnswer::Kind::kFile, .path = html_});
    form.SaveToHTML();
  }

  // The peak resident memory of the whole process as a multiple of the
  // log's size, and the export's size.
  void Report(benchmark::State& state) const {
    state.counters["log_MB"] = logSize_ / 1e6;
    state.counters["peak_x_log"] = StatusBytes("VmHWM") / logSize_;
    std::error_code ignored;
    if (const auto size = fs::file_size(dir_ / "Orbuno.html", ignored); !ignored)
      state.counters["html_MB"] = double(size) / 1e6;
  }

 private:
  fs::path dir_;
  std::u16string path_, html_;
  double logSize_;
};

void BM_OpenAndColour(benchmark::State& state) {
  const Fixture files(MakeLog(int(state.range(0))));
  TLogForm form;
  ResetPeak();
  for (auto _ : state) {
    files.Open(form);
    benchmark::DoNotOptimize(form.reLog.TextLength());
  }
  state.counters["lines"] = double(form.LogLines()->size());
  files.Report(state);
}
BENCHMARK(BM_OpenAndColour)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

void BM_ExportHtml(benchmark::State& state) {
  const Fixture files(MakeLog(int(state.range(0))));
  TLogForm form;
  ResetPeak();
  files.Open(form);
  for (auto _ : state) files.Export(form);
  files.Report(state);
}
BENCHMARK(BM_ExportHtml)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

// 20 MB of random bytes opened and exported, as a user might pick any file.
void BM_RandomBytesOpenAndExport(benchmark::State& state) {
  const Fixture files(RandomBytes(20'000'000));
  ResetPeak();
  for (auto _ : state) {
    TLogForm form;
    files.Open(form);
    files.Export(form);
  }
  files.Report(state);
}
BENCHMARK(BM_RandomBytesOpenAndExport)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
