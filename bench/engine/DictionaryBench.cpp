// The cost of one answer grows with the dictionary: every answer reads,
// checks and searches the whole file again. Measured for 5 sections of
// 10,000 and of 100,000 answers.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/Dictionary.h"

namespace {

using namespace orbuno::engine;

constexpr const char* kSections[] = {"ENGLISH", "RUSSIAN", "UKRAINIAN", "GERMAN", "FRENCH"};

// A dictionary of 5 sections of `answers` answers each, written as an
// author would: a comment first, CR LF line ends, UTF-8 answers.
std::string MakeDictionary(std::int64_t answers) {
  std::string text = "; The Orbuno: a large dictionary\r\n";
  for (const char* section : kSections) {
    text += std::string("[") + section + "]\r\nCount=" + std::to_string(answers) + "\r\n";
    for (std::int64_t k = 1; k <= answers; ++k) {
      text += "Str" + std::to_string(k) + " = Answer number " + std::to_string(k) +
              ": \xD1\x81\xD0\xBA\xD0\xBE\xD1\x80\xD0\xB5\xD0\xB5 \xD0\xB4\xD0\xB0, than not\r\n";
    }
  }
  return text;
}

void CheckOnly(benchmark::State& state) {
  const std::string bytes = MakeDictionary(state.range(0));
  for (auto _ : state) {
    const DictionaryCheck check = CheckDictionary(bytes);
    if (!check.valid) state.SkipWithError(check.Reason().c_str());
    benchmark::DoNotOptimize(check);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.SetComplexityN(state.range(0));
}

// One whole answer as the plug-in draws it: read the file, parse it, check
// it, read the answer.
void AnswerFromFile(benchmark::State& state) {
  const std::string bytes = MakeDictionary(state.range(0));
  const auto path = std::filesystem::temp_directory_path() / "orbuno-bench-dictionary.ini";
  std::ofstream(path, std::ios::binary) << bytes;
  Random random(1);
  for (auto _ : state) {
    std::ifstream file(path, std::ios::binary);
    const IniFile ini = IniFile::Parse(std::string(std::istreambuf_iterator<char>(file), {}));
    const DictionaryCheck check = CheckDictionary(ini);
    if (!check.valid) state.SkipWithError(check.Reason().c_str());
    benchmark::DoNotOptimize(DrawAnswer(ini, "RUSSIAN", random));
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.SetComplexityN(state.range(0));
}

BENCHMARK(CheckOnly)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(AnswerFromFile)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
