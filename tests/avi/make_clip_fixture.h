// What the tests of orbuno-avi make share: a folder of their own, the tool
// run as a user runs it, and the clips it made read back through the
// player's clip services.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "make_inputs.h"
#include "platform/avi.h"
#include "platform/imaging/imaging.h"
#include "test_files.h"

namespace orbuno::testing {

using platform::Bitmap;

// status is the tool's exit code, or -1 when it did not exit normally, as when a signal ended it;
// out is what it wrote to stdout and err what it wrote to stderr.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs orbuno-avi with `args`, after the shell command `before` ("cd DIR &&",
// "taskset -c 0") when given.
inline ToolRun RunAvi(const std::vector<std::string>& args, const std::string& before = {}) {
  // The process id keeps parallel test runs apart. stderr goes to this file so that only stdout
  // comes through the pipe.
  const std::string errors = std::filesystem::temp_directory_path() / ("orbuno-make-err-" + std::to_string(::getpid()));
  std::string command = before + " " ORBUNO_AVI_EXE;
  // Each argument is single-quoted so that spaces in a path keep it one argument.
  for (const std::string& arg : args) command += " '" + arg + "'";
  command += " 2>'" + errors + "'";
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 4096> buffer;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) run.out.append(buffer.data(), got);
  // pclose returns the shell's wait status, which the WIF macros decode.
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadAll(errors);
  std::filesystem::remove(errors);
  return run;
}

// The name=value lines of a summary.
inline std::map<std::string, std::string> Fields(const std::string& text) {
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  // Only lines ending in '\n' are read, so a last line without one is dropped. A line splits at
  // its first '=', so "a=b=c" gives a -> "b=c". Lines without '=' are skipped, and a repeated name
  // keeps its last value.
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

// The mean colour of the rectangle [left, right) x [top, bottom).
inline Rgb Mean(const Bitmap& picture, int left, int top, int right, int bottom) {
  // Pixels are four bytes each, row after row. Channels 0 to 2 are summed and alpha is ignored.
  std::array<double, 3> sum{};
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      for (int c = 0; c < 3; ++c) sum[c] += picture.rgba[(std::size_t(y) * picture.width + x) * 4 + c];
  // The rectangle must not be empty, as count divides the sums. For example, (150, 250)-(250, 350)
  // averages 100 x 100 = 10000 pixels.
  const double count = double(right - left) * (bottom - top);
  return {std::uint8_t(std::lround(sum[0] / count)), std::uint8_t(std::lround(sum[1] / count)),
          std::uint8_t(std::lround(sum[2] / count))};
}

// A made clip read as the player reads it.
class ClipReader {
 public:
  // When the file opens, the constructor takes its video stream and frame reader without checking
  // them.
  explicit ClipReader(const std::string& path) : file_(platform::DefaultAviServices().Open(path)) {
    if (!file_) throw std::runtime_error(path + " cannot be opened");
    video_ = file_->GetStream(platform::kStreamTypeVideo);
    reader_ = video_->GetFrameOpen();
  }
  Bitmap Frame(int n) {
    const auto dib = reader_->GetFrame(n);
    // An empty span is the reader's way of saying there is no frame at n.
    if (dib.empty()) throw std::runtime_error("no frame " + std::to_string(n));
    return platform::DecodeDib(dib);
  }
  int Frames() const { return video_->Info().length; }
  platform::AviStream& Video() { return *video_; }
  // The sound's 16-bit samples, or none.
  std::vector<std::int16_t> Sound() {
    auto audio = file_->GetStream(platform::kStreamTypeAudio);
    if (!audio) return {};
    const std::int32_t length = audio->Info().length;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(length));
    std::int32_t bytes = 0, read = 0;
    // The buffer holds two bytes a sample, so the read is limited to 16-bit samples. A failed read
    // gives no samples; otherwise the vector shrinks to the count actually read.
    if (!audio->Read(0, length, samples.data(), length * 2, bytes, read)) return {};
    samples.resize(std::size_t(read));
    return samples;
  }

 private:
  std::unique_ptr<platform::AviFile> file_;
  std::unique_ptr<platform::AviStream> video_;
  std::unique_ptr<platform::AviFrameReader> reader_;
};

class MakeClipTest : public ::testing::Test {
 protected:
  MakeClipTest() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The pid and the test's name give each test its own folder, which the destructor removes.
    dir_ = std::filesystem::temp_directory_path() / ("orbuno-make-" + std::to_string(::getpid()) + "-" + test->name());
    std::filesystem::create_directories(dir_);
  }
  ~MakeClipTest() override { std::filesystem::remove_all(dir_); }

  const std::filesystem::path& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A sound without pictures: a WAV file of a short tone.
  void WriteToneWav(const std::string& path) const {
    // 800 samples at 8000 a second make a tenth of a second.
    constexpr std::uint32_t kRate = 8000, kSamples = 800;
    std::string bytes = "RIFF....WAVEfmt ";
    auto u32 = [&](std::uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    // The fmt chunk: 16 bytes long, PCM tag 1, one channel, 8000 samples and 16000 bytes a second,
    // 2-byte blocks, 16 bits.
    u32(16), u16(1), u16(1), u32(kRate), u32(kRate * 2), u16(2), u16(16);
    bytes += "data";
    u32(kSamples * 2);
    // A square wave of period 40 samples, 8000 / 40 = 200 Hz. -8000 keeps its two's-complement
    // bits through the cast.
    for (std::uint32_t i = 0; i < kSamples; ++i) u16(std::uint16_t(i % 40 < 20 ? 8000 : -8000));
    // The RIFF size counts everything after "RIFF" and the size field itself, and it fills the
    // "...." placeholder.
    const auto riff = std::uint32_t(bytes.size() - 8);
    std::memcpy(&bytes[4], &riff, 4);
    std::ofstream(path, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace orbuno::testing
