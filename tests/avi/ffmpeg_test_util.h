// What the tests' clip and input writers share over FFmpeg's encoders.
#pragma once

#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orbuno::testing {

// Throws "WHAT: FFmpeg's reason" when `result` is a library error.
inline void Check(int result, const std::string& what) {
  if (result < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    throw std::runtime_error(what + ": " + text);
  }
}

// One stream of a file being written, with the encoder that feeds it.
struct Encoder {
  AVCodecContext* context = nullptr;
  AVStream* stream = nullptr;
  Encoder() = default;
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  ~Encoder() { avcodec_free_context(&context); }
};

}  // namespace orbuno::testing
