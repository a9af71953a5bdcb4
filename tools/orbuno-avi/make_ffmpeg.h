// What the clip maker shares over FFmpeg's libraries: owners for their
// objects, errors as exceptions, and one stream of a file decoded frame by
// frame.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orbuno::avitool {

// A failure the maker reports as "orbuno-avi: TEXT" with exit status 1.
class MakeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Keeps FFmpeg's own messages off the terminal; LastLibraryError() gives
// the last error it reported, to name the cause of a failure.
void QuietLibraries();
std::string LastLibraryError();

// FFmpeg's text for an error code.
std::string AvErrorText(int code);

// Throws MakeError("WHAT: FFmpeg's reason") when `result` is negative;
// returns it otherwise.
int Check(int result, const std::string& what);

struct InputCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

FramePtr NewFrame();
PacketPtr NewPacket();

// The largest picture the maker decodes (an 8K still), whatever a header
// says: past it a picture is refused, not allocated.
inline constexpr int kMaxInputSide = 8192;

// One stream of a file (its best of a media type), read and decoded in
// order. Decoding errors in single packets are skipped, as players do;
// a file that cannot be opened or has no such stream throws MakeError.
class StreamDecoder {
 public:
  StreamDecoder(const std::string& path, AVMediaType type);

  // False when the file has no stream of the type; the other calls then
  // must not be made.
  bool Found() const { return stream_ != nullptr; }
  AVStream* Stream() const { return stream_; }
  AVCodecContext* Codec() const { return codec_.get(); }
  AVFormatContext* Format() const { return format_.get(); }

  // The next decoded frame (owned by the decoder until the next call), or
  // null after the last; the decoder's delay is drained at the end.
  AVFrame* Next();

 private:
  std::string path_;
  InputPtr format_;
  AVStream* stream_ = nullptr;
  CodecPtr codec_;
  PacketPtr packet_ = NewPacket();
  FramePtr frame_ = NewFrame();
  bool draining_ = false;
  bool done_ = false;
};

}  // namespace orbuno::avitool
