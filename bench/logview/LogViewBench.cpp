// The log viewer on a log of 20,000 lines: reading and colouring it (targets:
// under 0.5 s), and exporting the coloured view as HTML (under 0.5 s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "ui/u_logform.h"

namespace {

namespace fs = std::filesystem;
using orbuno::TLogForm;

constexpr int kLines = 20000;

// A log as the plug-in writes it: questions and answers of several lengths,
// some lines without a question.
std::string MakeLog() {
  static const char* const questions[] = {"Will it rain tomorrow?", "Should I take the new job offer?",
                                          "Is today a lucky day?", ""};
  static const char* const answers[] = {"It is certain.", "Reply hazy, try again.", "Don't count on it.",
                                        "Most likely, but watch the signs."};
  std::string log;
  char line[256];
  for (int i = 0; i < kLines; ++i) {
    const char* question = questions[i % 4];
    std::snprintf(line, sizeof line, "(%02d.12.2026 %02d:%02d:%02d)%s%s%s %s\r\n", 1 + i % 28, i / 3600 % 24,
                  i / 60 % 60, i % 60, *question ? " " : "", question, *question ? " -" : "", answers[i / 4 % 4]);
    log += line;
  }
  return log;
}

struct Fixture {
  Fixture() : dir(fs::temp_directory_path() / "orbuno-logview-bench") {
    fs::create_directories(dir);
    log = orbuno::platform::FromUtf8((dir / "Orbuno.log").string());
    html = orbuno::platform::FromUtf8((dir / "Orbuno.html").string());
    orbuno::platform::WriteFileBytes(log, MakeLog());
  }
  ~Fixture() { fs::remove_all(dir); }
  fs::path dir;
  std::u16string log, html;
};

Fixture& Files() {
  static Fixture fixture;
  return fixture;
}

void BM_OpenAndColour(benchmark::State& state) {
  TLogForm form;
  const std::u16string path = Files().log;
  for (auto _ : state) {
    form.FormShow([&] { return path; });
    benchmark::DoNotOptimize(form.reLog.Runs().size());
  }
  state.counters["lines"] = double(form.LogLines()->size());
}
BENCHMARK(BM_OpenAndColour)->Unit(benchmark::kMillisecond);

void BM_ExportHtml(benchmark::State& state) {
  TLogForm form;
  const std::u16string path = Files().log;
  form.FormShow([&] { return path; });
  namespace headless = orbuno::platform::headless;
  for (auto _ : state) {
    headless::QueueDialogAnswer({.kind = headless::DialogAnswer::Kind::kFile, .path = Files().html});
    form.SaveToHTML();
  }
  state.counters["bytes"] = double(fs::file_size(Files().dir / "Orbuno.html"));
}
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
