// A clip in memory standing in for the AVI services: frames of one colour
// each (or a picture function), an optional audio stream, and a log of the
// frames asked for.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/avi.h"
#include "platform/types.h"
#include "test_dib.h"

namespace orbuno::testing {

struct FakeClipSpec {
  int frames = 10;
  int width = 20, height = 20;
  std::uint32_t scale = 1, rate = 10;  // 100 ms a frame
  std::int32_t start = 0;
  // The colour of pixel (x, y) of frame n (top-down).
  std::function<platform::Color(int n, int x, int y)> pixel = [](int n, int, int) {
    return platform::Rgb(std::uint8_t(10 * n + 5), 0, 0);
  };
  bool audio = false;
  std::int32_t sampleSize = 4;
  std::int32_t blockAlign = -1;  // the format's; -1: the sample size
  std::uint32_t sampleRate = 1000;  // samples a second
  std::int32_t audioSamples = 1000;
  bool decodable = true;
};

// The colour of frame n under the default picture.
inline platform::Color FrameColor(int n) { return platform::Rgb(std::uint8_t(10 * n + 5), 0, 0); }

class FakeAviServices final : public platform::AviServices {
 public:
  std::map<std::string, FakeClipSpec> clips;
  std::vector<int> framesAsked;  // positions given to GetFrame, in order

  std::unique_ptr<platform::AviFile> Open(const std::string& path, std::string* why) override;
};

namespace fake_detail {

using namespace platform;

class Reader final : public AviFrameReader {
 public:
  Reader(const FakeClipSpec& spec, std::vector<int>& log) : spec_(spec), log_(log) {}
  std::span<const std::uint8_t> GetFrame(std::int32_t position) override {
    log_.push_back(position);
    const int n = position - spec_.start;
    if (n < 0 || n >= spec_.frames) return {};
    dib_ = MakeDib(spec_.width, spec_.height, [&](int x, int y) { return spec_.pixel(n, x, y); });
    return dib_;
  }

 private:
  const FakeClipSpec& spec_;
  std::vector<int>& log_;
  std::vector<std::uint8_t> dib_;
};

class Stream final : public AviStream {
 public:
  Stream(const FakeClipSpec& spec, bool video, std::vector<int>& log) : spec_(spec), video_(video), log_(log) {}
  AviStreamInfo Info() const override {
    AviStreamInfo info;
    if (video_) {
      info = {kStreamTypeVideo, 0, spec_.scale, spec_.rate, spec_.start, spec_.frames, 0, {0, 0, spec_.width, spec_.height}};
    } else {
      info = {kStreamTypeAudio, 0, 1, spec_.sampleRate, 0, spec_.audioSamples, spec_.sampleSize, {}};
    }
    return info;
  }
  std::vector<std::uint8_t> ReadFormat() const override {
    if (video_) return {};
    // PCM: tag 1, channels, rate, bytes a second, block, bits.
    std::vector<std::uint8_t> format(18);
    const std::uint16_t tag = 1, channels = 1, bits = 16;
    const std::uint16_t block = std::uint16_t(spec_.blockAlign < 0 ? spec_.sampleSize : spec_.blockAlign);
    const std::uint32_t rate = spec_.sampleRate, bytes = spec_.sampleRate * block;
    std::memcpy(&format[0], &tag, 2);
    std::memcpy(&format[2], &channels, 2);
    std::memcpy(&format[4], &rate, 4);
    std::memcpy(&format[8], &bytes, 4);
    std::memcpy(&format[12], &block, 2);
    std::memcpy(&format[14], &bits, 2);
    return format;
  }
  bool Read(std::int32_t start, std::int32_t samples, void* buffer, std::int32_t size, std::int32_t& bytes,
            std::int32_t& read) override {
    if (spec_.sampleSize <= 0) return false;
    const std::int32_t n = std::min({samples, spec_.audioSamples - start, size / spec_.sampleSize});
    read = std::max(n, 0);
    bytes = read * spec_.sampleSize;
    // Sample s holds its number's low byte in every byte.
    for (std::int32_t s = 0; s < read; ++s)
      std::memset(static_cast<std::uint8_t*>(buffer) + std::size_t(s) * spec_.sampleSize, (start + s) & 0xFF,
                  std::size_t(spec_.sampleSize));
    return true;
  }
  std::unique_ptr<AviFrameReader> GetFrameOpen() override {
    if (!video_ || !spec_.decodable) return nullptr;
    return std::make_unique<Reader>(spec_, log_);
  }

 private:
  const FakeClipSpec& spec_;
  bool video_;
  std::vector<int>& log_;
};

class File final : public AviFile {
 public:
  File(const FakeClipSpec& spec, std::vector<int>& log) : spec_(spec), log_(log) {}
  std::unique_ptr<AviStream> GetStream(std::uint32_t type) override {
    if (type == kStreamTypeVideo) return std::make_unique<Stream>(spec_, true, log_);
    if (type == kStreamTypeAudio && spec_.audio) return std::make_unique<Stream>(spec_, false, log_);
    return nullptr;
  }

 private:
  const FakeClipSpec& spec_;
  std::vector<int>& log_;
};

}  // namespace fake_detail

inline std::unique_ptr<platform::AviFile> FakeAviServices::Open(const std::string& path, std::string* why) {
  auto found = clips.find(path);
  if (found == clips.end()) {
    if (why) *why = "no such clip";
    return nullptr;
  }
  return std::make_unique<fake_detail::File>(found->second, framesAsked);
}

}  // namespace orbuno::testing
