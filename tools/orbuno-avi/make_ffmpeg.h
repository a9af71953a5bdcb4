// What the clip maker shares over FFmpeg's libraries: owners for their
// objects, errors as exceptions, and one stream of a file decoded frame by
// frame.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "make_loss.h"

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
// the last error it reported, to name the cause of a failure. A demuxer
// whose context's `opaque` is a DemuxerReport reports there too.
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
// The most one decoded picture may take (a 16-bit 8K still would take
// 512 MB): a larger one is refused before it is allocated.
inline constexpr std::int64_t kMaxPictureBytes = std::int64_t(256) << 20;
// Why pictures of width x height are refused: more pixels than
// kMaxInputSide x kMaxInputSide.
std::string TooManyPixels(std::int64_t width, std::int64_t height);
// Threads of a decoder: one. Decoders that run a thread a picture hand each
// picture on to the next picture's thread row by row as they decode it, and
// when they meet damage they conceal it (H.264, MPEG-4 and H.263 do) once
// the picture is done, rewriting rows they had already handed on: the next
// picture then predicts from the rows before or after that, as the threads'
// timing falls. One thread decodes each picture whole, its concealment
// included, before the next, so that what is decoded (and how much memory
// it takes) is the same on every run and any machine, damage and all.
inline constexpr int kDecoderThreads = 1;

// What FFmpeg is given to open `path`: a file that exists is opened as a
// file, even when its name looks like a protocol's ("take:2.mp4").
std::string InputUrl(const std::string& path);

// The file FFmpeg opens for `path`, by its name: what InputUrl gives, less
// the file protocol's "file:" ("file:v.mp4" opens v.mp4).
std::string InputFile(const std::string& path);

// One stream of a file (its best of a media type), read and decoded in
// order to the demuxer's end. As players do, what the decoder rejects is
// skipped and every frame it gives is kept; Loss() tells what was lost. A
// file that cannot be opened or has no such stream throws MakeError, and so
// does a picture past kMaxPictureBytes.
class StreamDecoder {
 public:
  StreamDecoder(const std::string& path, AVMediaType type);
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  // False when the file has no stream of the type; the other calls then
  // must not be made.
  bool Found() const { return stream_ != nullptr; }
  AVStream* Stream() const { return stream_; }
  AVCodecContext* Codec() const { return codec_.get(); }
  AVFormatContext* Format() const { return format_.get(); }

  // The next decoded frame (owned by the decoder until the next call; it
  // may be unreferenced at once), or null after the last; the decoder's
  // delay is drained at the end.
  AVFrame* Next();

  // Frames given out so far.
  int Frames() const { return frames_; }
  // How many of the stream's frames cannot be decoded, and why ("12 of its
  // 150 pictures cannot be decoded (the file ends early)"), over the
  // stream read so far (the decoder then gives out what it holds, uncounted
  // by Frames()); empty when none is lost. The reason is "the file is
  // damaged" (data the decoder or the demuxer rejects, pictures missing
  // from the middle of the file), "the file ends early" (the file's end
  // met inside its data, or before the pictures it counts), or both. The
  // total is the container's count where it states one (less the pictures
  // it counts and does not store, see StreamLoss::Read()), else the packets
  // read, else one from its duration ("about"); "some" when none of them
  // holds.
  std::string Loss();

  // Refuses the picture being decoded, of more than kMaxInputSide x
  // kMaxInputSide pixels, for the decoder whose `opaque` is `self`.
  static void RefusePixels(void* self, std::int64_t width, std::int64_t height);

 private:
  static int GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags);
  // Whether the demuxer has met the end of the file.
  bool AtFileEnd() const;

  std::string path_;
  StreamLoss loss_;  // with the demuxer's report, which outlives the demuxer
  InputPtr format_;
  AVStream* stream_ = nullptr;
  CodecPtr codec_;
  PacketPtr packet_ = NewPacket();
  FramePtr frame_ = NewFrame();
  bool draining_ = false;
  bool done_ = false;
  int frames_ = 0;
  std::mutex refused_;   // GetBuffer runs inside FFmpeg's calls
  std::string refusal_;  // a picture too large to decode, set by GetBuffer
};

}  // namespace orbuno::avitool
