// What a stream of a file loses on its way through the demuxer and the
// decoder, and why: damage, or a file that ends early.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace orbuno::avitool {

// What a demuxer reported while a file was opened and read: its errors
// (damage it skipped, a file that ends before its end), told apart by
// whether it had met the file's end, and its last message. A demuxer whose
// context's `opaque` is one keeps its report there (see QuietLibraries());
// it is written on the thread that calls the demuxer.
struct DemuxerReport {
  int errors = 0;       // before the end of the file
  int errorsAtEnd = 0;  // once the file's end was met
  std::string last;
};

// The account of one stream as it is read and decoded.
class StreamLoss {
 public:
  // Where the file's demuxer keeps its report.
  DemuxerReport& Report() { return demuxer_; }
  // Notes what the file's index lists for `stream` as the file was opened.
  void Opened(AVStream& stream);
  // Notes a packet of the stream read, the file's end met or not.
  void Read(const AVPacket& packet, bool atFileEnd);
  // Notes the demuxer's end: what it gave last (AVERROR_EOF or an error).
  void Ended(int result);
  // Notes an error of the decoder's.
  void Rejected();

  // How many of the stream's pictures cannot be decoded, and why, when
  // `decoded` of them were (see StreamDecoder::Loss()); empty when none is
  // lost.
  std::string Text(const AVFormatContext& format, const AVStream& stream, std::int64_t decoded) const;

 private:
  // The total of the stream's pictures that Text() counts against, or 0
  // when unknown; `about` when it is an estimate.
  std::int64_t Total(const AVFormatContext& format, const AVStream& stream, bool& about) const;

  DemuxerReport demuxer_;
  bool ended_ = false;  // the demuxer has no more
  int packets_ = 0;     // of the stream, given to the decoder
  int listed_ = 0;      // pictures the file's index listed when it was opened
  std::int64_t gaps_ = 0;       // pictures counted and not stored, see Read()
  std::int64_t nextDts_ = AV_NOPTS_VALUE;
  bool cut_ = false;      // the file's end met inside the stream's data
  bool damaged_ = false;  // data rejected before that
};

}  // namespace orbuno::avitool
