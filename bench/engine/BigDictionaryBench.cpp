// A dictionary of about 100 MB, and one of 2 million sections, read, checked
// and answered from as the plug-in does for each answer: the whole file
// read, indexed, checked, then one answer drawn. Targets: under 0.5 s, and a
// peak resident memory of the whole process under twice the file's size
// (the counters `peak_per_file_byte` and `seconds`).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Dictionary.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

using namespace orbuno::engine;
namespace fs = std::filesystem;

constexpr const char* kSections[] = {"ENGLISH", "RUSSIAN", "UKRAINIAN", "GERMAN", "FRENCH"};

// The process's peak resident memory since the last reset, in bytes.
std::int64_t PeakResident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6)) * 1024;
  }
  return 0;
}

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Writes the file a line at a time, so that making it costs no memory.
template <typename WriteLines>
fs::path WriteDictionary(const char* name, WriteLines writeLines) {
  const fs::path path = fs::temp_directory_path() / name;
  std::ofstream file(path, std::ios::binary);
  file << "; The Orbuno: a very large dictionary\r\n";
  writeLines(file);
  return path;
}

// 5 sections of 330,000 answers each, as an author would write them.
fs::path LargeAnswers() {
  return WriteDictionary("orbuno-bench-100mb.ini", [](std::ofstream& file) {
    constexpr int kAnswers = 330'000;
    for (const char* section : kSections) {
      file << '[' << section << "]\r\nCount=" << kAnswers << "\r\n";
      for (int k = 1; k <= kAnswers; ++k) {
        file << "Str" << k << " = Answer number " << k
             << ": \xD1\x81\xD0\xBA\xD0\xBE\xD1\x80\xD0\xB5\xD0\xB5 \xD0\xB4\xD0\xB0, than not\r\n";
      }
    }
  });
}

// ENGLISH and then 2 million small sections.
fs::path ManySections() {
  return WriteDictionary("orbuno-bench-sections.ini", [](std::ofstream& file) {
    file << "[ENGLISH]\r\nCount=1\r\nStr1=Yes\r\n";
    for (int s = 1; s <= 2'000'000; ++s) file << "[S" << s << "]\r\nCount=1\r\nStr1=Maybe\r\n";
  });
}

void ReadCheckAndAnswer(benchmark::State& state, const fs::path& path) {
  const std::u16string name = orbuno::platform::FromAnsi(path.string());
  const auto size = static_cast<double>(fs::file_size(path));
  Random random(1);
  double peak = 0;
  for (auto _ : state) {
    ResetPeakResident();
    const auto start = std::chrono::steady_clock::now();
    const IniFile ini = IniFile::Parse(orbuno::platform::ReadFileBytes(name));
    const DictionaryCheck check = CheckDictionary(ini);
    if (!check.valid) state.SkipWithError(check.Reason().c_str());
    benchmark::DoNotOptimize(DrawAnswer(ini, "RUSSIAN", random));
    state.counters["seconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak = std::max(peak, static_cast<double>(PeakResident()));
  }
  state.counters["file_mb"] = size / 1e6;
  state.counters["peak_per_file_byte"] = peak / size;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  fs::remove(path);
}

void HundredMegabytes(benchmark::State& state) { ReadCheckAndAnswer(state, LargeAnswers()); }
void TwoMillionSections(benchmark::State& state) { ReadCheckAndAnswer(state, ManySections()); }

BENCHMARK(HundredMegabytes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TwoMillionSections)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
