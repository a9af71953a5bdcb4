// AVI clips on POSIX: the stream headers are read as stored; packets come
// from FFmpeg's AVI demuxer (libavformat), frames from its decoders
// (libavcodec) converted to 24-bit DIBs (libswscale). Audio is handed on as
// the stream stores it (PCM or ADPCM blocks), as the AVI services do.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/avi.h"
#include "platform/posix/avi_headers.h"

namespace orbuno::platform {

namespace {

// Limits that keep a hostile clip from taking the machine.
constexpr std::int64_t kMaxAudioBytes = 256ll << 20;
constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxFramePixels = 64ll << 20;

struct FormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
struct CodecCloser {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketCloser {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameCloser {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Opens the file with the AVI demuxer; null with a reason on failure.
FormatPtr OpenDemuxer(const std::string& path, std::string* why) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  const AVInputFormat* avi = av_find_input_format("avi");
  AVFormatContext* context = nullptr;
  const int error = avformat_open_input(&context, path.c_str(), avi, nullptr);
  if (error < 0) {
    if (why) {
      char text[AV_ERROR_MAX_STRING_SIZE] = {};
      av_strerror(error, text, sizeof text);
      *why = text;
    }
    return nullptr;
  }
  return FormatPtr(context);
}

// The index among the demuxer's streams of the n-th stream header of the file.
int DemuxerIndex(const AVFormatContext& context, const avi_headers::Headers& headers, std::size_t header) {
  // The demuxer makes one stream per stream header, in the file's order.
  return header < context.nb_streams && context.nb_streams == headers.streams.size() ? int(header) : -1;
}

struct Clip {
  std::string path;
  avi_headers::Headers headers;
};

class FfmpegFrameReader final : public AviFrameReader {
 public:
  FfmpegFrameReader(std::shared_ptr<const Clip> clip, std::size_t header) : clip_(std::move(clip)), header_(header) {}
  ~FfmpegFrameReader() override { sws_freeContext(scaler_); }

  bool Open() {
    format_ = OpenDemuxer(clip_->path, nullptr);
    if (!format_) return false;
    index_ = DemuxerIndex(*format_, clip_->headers, header_);
    if (index_ < 0) return false;
    const AVCodecParameters* parameters = format_->streams[index_]->codecpar;
    if (parameters->codec_type != AVMEDIA_TYPE_VIDEO) return false;
    if (parameters->width <= 0 || parameters->height <= 0 || parameters->width > kMaxSide ||
        parameters->height > kMaxSide || std::int64_t(parameters->width) * parameters->height > kMaxFramePixels)
      return false;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) return false;
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), parameters) < 0) return false;
    decoder_->thread_count = 1;
    if (avcodec_open2(decoder_.get(), codec, nullptr) < 0) return false;
    for (unsigned i = 0; i < format_->nb_streams; ++i)
      if (int(i) != index_) format_->streams[i]->discard = AVDISCARD_ALL;
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    return packet_ && frame_;
  }

  std::span<const std::uint8_t> GetFrame(std::int32_t position) override {
    const AviStreamInfo& info = clip_->headers.streams[header_].info;
    const std::int64_t wanted = std::int64_t(position) - info.start;
    if (wanted < 0 || wanted >= info.length) return {};
    if (wanted == shownIndex_ && !dib_.empty()) return dib_;
    if (wanted < nextIndex_ && !Rewind()) return {};
    while (!ended_) {
      const std::int64_t index = DecodeNext();
      if (index < 0) break;
      if (index == wanted) return Convert(index);
      if (index > wanted) return lastIndex_ >= 0 && lastIndex_ < wanted ? Repeat(wanted) : std::span<const std::uint8_t>{};
      KeepAsLast(index);
    }
    // Past the last picture the stream holds: it stays.
    return lastIndex_ >= 0 && lastIndex_ < wanted ? Repeat(wanted) : std::span<const std::uint8_t>{};
  }

 private:
  bool Rewind() {
    if (av_seek_frame(format_.get(), index_, 0, AVSEEK_FLAG_BACKWARD) < 0 &&
        avformat_seek_file(format_.get(), index_, INT64_MIN, 0, 0, 0) < 0)
      return false;
    avcodec_flush_buffers(decoder_.get());
    nextIndex_ = 0;
    counter_ = 0;
    lastIndex_ = -1;
    shownIndex_ = -1;
    ended_ = false;
    draining_ = false;
    return true;
  }

  // Decodes the next picture into frame_; its frame index, or -1 at the end.
  std::int64_t DecodeNext() {
    for (;;) {
      const int got = avcodec_receive_frame(decoder_.get(), frame_.get());
      if (got == 0) {
        std::int64_t index = frame_->best_effort_timestamp;
        if (index == AV_NOPTS_VALUE || index < counter_) index = counter_;
        counter_ = index + 1;
        nextIndex_ = counter_;
        return index;
      }
      if (got == AVERROR_EOF || draining_) {
        ended_ = true;
        return -1;
      }
      if (got != AVERROR(EAGAIN)) {
        ended_ = true;
        return -1;
      }
      // Feed one more packet of the stream.
      for (;;) {
        const int read = av_read_frame(format_.get(), packet_.get());
        if (read < 0) {
          avcodec_send_packet(decoder_.get(), nullptr);
          draining_ = true;
          break;
        }
        const bool ours = packet_->stream_index == index_ && packet_->size > 0;
        if (ours) {
          const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
          av_packet_unref(packet_.get());
          if (sent < 0 && sent != AVERROR(EAGAIN)) continue;  // a damaged packet: try the next
          break;
        }
        av_packet_unref(packet_.get());
      }
    }
  }

  void KeepAsLast(std::int64_t index) {
    Convert(index);
    lastIndex_ = index;
  }

  std::span<const std::uint8_t> Repeat(std::int64_t wanted) {
    shownIndex_ = wanted;
    return dib_;
  }

  // frame_ as a bottom-up 24-bit DIB.
  std::span<const std::uint8_t> Convert(std::int64_t index) {
    const int w = frame_->width, h = frame_->height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return {};
    scaler_ = sws_getCachedContext(scaler_, w, h, AVPixelFormat(frame_->format), w, h, AV_PIX_FMT_BGR24,
                                   SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!scaler_) return {};
    const int stride = (w * 3 + 3) / 4 * 4;
    dib_.assign(40 + std::size_t(stride) * h, 0);
    const std::int32_t header[] = {40, w, h};
    std::memcpy(dib_.data(), header, sizeof header);
    dib_[12] = 1;   // planes
    dib_[14] = 24;  // bits per pixel
    const std::uint32_t imageSize = std::uint32_t(stride) * h;
    std::memcpy(dib_.data() + 20, &imageSize, 4);
    // Bottom-up: the first row of the picture is the last in memory.
    std::uint8_t* planes[4] = {dib_.data() + 40 + std::size_t(stride) * (h - 1)};
    int strides[4] = {-stride};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, h, planes, strides);
    lastIndex_ = std::max(lastIndex_, index);
    shownIndex_ = index;
    return dib_;
  }

  std::shared_ptr<const Clip> clip_;
  std::size_t header_;
  FormatPtr format_;
  int index_ = -1;
  std::unique_ptr<AVCodecContext, CodecCloser> decoder_;
  std::unique_ptr<AVPacket, PacketCloser> packet_;
  std::unique_ptr<AVFrame, FrameCloser> frame_;
  SwsContext* scaler_ = nullptr;
  std::int64_t nextIndex_ = 0, counter_ = 0, lastIndex_ = -1, shownIndex_ = -1;
  bool ended_ = false, draining_ = false;
  std::vector<std::uint8_t> dib_;
};

class FfmpegStream final : public AviStream {
 public:
  FfmpegStream(std::shared_ptr<const Clip> clip, std::size_t header) : clip_(std::move(clip)), header_(header) {}

  AviStreamInfo Info() const override { return Header().info; }
  std::vector<std::uint8_t> ReadFormat() const override { return Header().format; }

  bool Read(std::int32_t start, std::int32_t samples, void* buffer, std::int32_t size, std::int32_t& bytes,
            std::int32_t& samplesRead) override {
    bytes = samplesRead = 0;
    const AviStreamInfo& info = Header().info;
    if (info.sampleSize <= 0 || samples < 0 || size < 0) return false;
    if (!LoadData()) return false;
    const std::int64_t available = std::int64_t(data_.size()) / info.sampleSize;
    const std::int64_t first = std::int64_t(start) - info.start;
    if (first < 0 || first >= available) return true;
    const std::int64_t n = std::min({std::int64_t(samples), available - first, std::int64_t(size) / info.sampleSize});
    if (n <= 0) return true;
    std::memcpy(buffer, data_.data() + first * info.sampleSize, std::size_t(n * info.sampleSize));
    bytes = std::int32_t(n * info.sampleSize);
    samplesRead = std::int32_t(n);
    return true;
  }

  std::unique_ptr<AviFrameReader> GetFrameOpen() override {
    if (Header().info.type != kStreamTypeVideo) return nullptr;
    auto reader = std::make_unique<FfmpegFrameReader>(clip_, header_);
    if (!reader->Open()) return nullptr;
    return reader;
  }

 private:
  const avi_headers::Stream& Header() const { return clip_->headers.streams[header_]; }

  // The stream's bytes, all its chunks in order, read once.
  bool LoadData() {
    if (loaded_) return !failed_;
    loaded_ = true;
    FormatPtr format = OpenDemuxer(clip_->path, nullptr);
    const int index = format ? DemuxerIndex(*format, clip_->headers, header_) : -1;
    if (index < 0) return !(failed_ = true);
    for (unsigned i = 0; i < format->nb_streams; ++i)
      if (int(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
    std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
    while (packet && av_read_frame(format.get(), packet.get()) >= 0) {
      if (packet->stream_index == index) {
        if (std::int64_t(data_.size()) + packet->size > kMaxAudioBytes) {
          av_packet_unref(packet.get());
          break;
        }
        data_.insert(data_.end(), packet->data, packet->data + packet->size);
      }
      av_packet_unref(packet.get());
    }
    return true;
  }

  std::shared_ptr<const Clip> clip_;
  std::size_t header_;
  bool loaded_ = false, failed_ = false;
  std::vector<std::uint8_t> data_;
};

class FfmpegFile final : public AviFile {
 public:
  explicit FfmpegFile(std::shared_ptr<const Clip> clip) : clip_(std::move(clip)) {}
  std::unique_ptr<AviStream> GetStream(std::uint32_t type) override {
    for (std::size_t i = 0; i < clip_->headers.streams.size(); ++i)
      if (clip_->headers.streams[i].info.type == type) return std::make_unique<FfmpegStream>(clip_, i);
    return nullptr;
  }

 private:
  std::shared_ptr<const Clip> clip_;
};

class FfmpegServices final : public AviServices {
 public:
  std::unique_ptr<AviFile> Open(const std::string& ansiPath, std::string* why) override {
    auto clip = std::make_shared<Clip>();
    clip->path = ansiPath;
    std::string reason;
    if (!avi_headers::ReadFile(ansiPath, clip->headers, reason)) {
      if (why) *why = reason;
      return nullptr;
    }
    FormatPtr format = OpenDemuxer(ansiPath, why);
    if (!format) return nullptr;
    if (format->nb_streams != clip->headers.streams.size()) {
      if (why) *why = "the streams cannot be read";
      return nullptr;
    }
    return std::make_unique<FfmpegFile>(std::move(clip));
  }
};

}  // namespace

AviServices& DefaultAviServices() {
  static FfmpegServices services;
  return services;
}

}  // namespace orbuno::platform
