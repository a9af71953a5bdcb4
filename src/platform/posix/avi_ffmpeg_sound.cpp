// A clip's streams: their headers as stored, and audio handed on as the
// stream stores it (PCM or ADPCM blocks), as the AVI services do, read
// through a bounded window.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/posix/avi_ffmpeg.h"

namespace orbuno::platform::avi_ffmpeg {

namespace {

// The bytes of an audio stream (its chunks in order) through a window that
// is read ahead of where the sound is and drops what is behind it: memory
// stays the same whatever the stream's length. A read behind the window
// starts again from the stream's start.
class AudioWindow {
 public:
  AudioWindow(std::shared_ptr<const Clip> clip, std::size_t header) : clip_(std::move(clip)), header_(header) {}

  // Copies up to `size` bytes from byte `from` of the stream; the count
  // copied (fewer at the end of the stream), or -1 when it cannot be read.
  std::int64_t Copy(std::int64_t from, std::int64_t size, std::uint8_t* out) {
    if (!format_ || from < first_) {
      if (!Restart()) return -1;
    }
    // Skip what lies before `from`, then fill the window ahead of what is asked.
    while (first_ + std::int64_t(bytes_.size()) <= from) {
      first_ += std::int64_t(bytes_.size());
      bytes_.clear();
      if (!Next()) break;
    }
    Drop(from);
    while (first_ + std::int64_t(bytes_.size()) < from + size + kReadAhead && Next()) {
    }
    const std::int64_t at = from - first_;
    if (at < 0 || at >= std::int64_t(bytes_.size())) return 0;
    const std::int64_t n = std::min(size, std::int64_t(bytes_.size()) - at);
    std::memcpy(out, bytes_.data() + at, std::size_t(n));
    return n;
  }

 private:
  static constexpr std::int64_t kReadAhead = 256 << 10;

  bool Restart() {
    bytes_.clear();
    first_ = 0;
    ended_ = false;
    format_ = OpenDemuxer(clip_->path, nullptr);
    index_ = format_ ? DemuxerIndex(*format_, clip_->headers, header_) : -1;
    if (index_ < 0) {
      format_.reset();
      return false;
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i)
      if (int(i) != index_) format_->streams[i]->discard = AVDISCARD_ALL;
    packet_.reset(av_packet_alloc());
    return packet_ != nullptr;
  }

  // Appends the stream's next chunk; false at its end.
  bool Next() {
    while (!ended_) {
      if (av_read_frame(format_.get(), packet_.get()) < 0) {
        ended_ = true;
        break;
      }
      const bool ours = packet_->stream_index == index_;
      if (ours) bytes_.insert(bytes_.end(), packet_->data, packet_->data + packet_->size);
      av_packet_unref(packet_.get());
      if (ours) return true;
    }
    return false;
  }

  // Forgets the bytes before `from`.
  void Drop(std::int64_t from) {
    const std::int64_t behind = std::clamp<std::int64_t>(from - first_, 0, std::int64_t(bytes_.size()));
    bytes_.erase(bytes_.begin(), bytes_.begin() + behind);
    first_ += behind;
  }

  std::shared_ptr<const Clip> clip_;
  std::size_t header_;
  FormatPtr format_;
  int index_ = -1;
  std::unique_ptr<AVPacket, PacketCloser> packet_;
  std::vector<std::uint8_t> bytes_;  // the window: the stream's bytes from first_ on
  std::int64_t first_ = 0;
  bool ended_ = false;
};

class FfmpegStream final : public AviStream {
 public:
  FfmpegStream(std::shared_ptr<const Clip> clip, std::size_t header) : clip_(clip), header_(header), audio_(clip, header) {}

  AviStreamInfo Info() const override { return Header().info; }
  std::vector<std::uint8_t> ReadFormat() const override { return Header().format; }

  bool Read(std::int32_t start, std::int32_t samples, void* buffer, std::int32_t size, std::int32_t& bytes,
            std::int32_t& samplesRead) override {
    bytes = samplesRead = 0;
    const AviStreamInfo& info = Header().info;
    if (info.sampleSize <= 0 || samples < 0 || size < 0) return false;
    const std::int64_t first = std::int64_t(start) - info.start;
    const std::int64_t n = std::min<std::int64_t>(samples, size / info.sampleSize);
    if (first < 0 || n <= 0) return true;
    const std::int64_t copied = audio_.Copy(first * info.sampleSize, n * info.sampleSize, static_cast<std::uint8_t*>(buffer));
    if (copied < 0) return false;
    samplesRead = std::int32_t(copied / info.sampleSize);
    bytes = samplesRead * info.sampleSize;
    return true;
  }

  std::unique_ptr<AviFrameReader> GetFrameOpen() override {
    if (Header().info.type != kStreamTypeVideo) return nullptr;
    return OpenFrameReader(clip_, header_);
  }

 private:
  const avi_headers::Stream& Header() const { return clip_->headers.streams[header_]; }

  std::shared_ptr<const Clip> clip_;
  std::size_t header_;
  AudioWindow audio_;
};

}  // namespace

std::unique_ptr<AviStream> MakeStream(std::shared_ptr<const Clip> clip, std::size_t header) {
  return std::make_unique<FfmpegStream>(std::move(clip), header);
}

}  // namespace orbuno::platform::avi_ffmpeg
