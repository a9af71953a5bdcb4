// Frames of a clip's video stream from FFmpeg's decoders (libavcodec) as
// DIBs: palette pictures as they are, others converted to 24 bits
// (libswscale).
extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/posix/avi_ffmpeg.h"

namespace orbuno::platform::avi_ffmpeg {

namespace {

// Limits that keep a hostile clip from taking the machine.
constexpr int kMaxSide = kAviMaxFrameSide;

// Decodes forward from where the demuxer stands, and seeks (to the key frame
// at or before the wanted picture) only when the picture lies behind or
// beyond a later key frame. Pictures are converted to a DIB only when asked
// for, into one buffer kept from frame to frame.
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
        parameters->height > kMaxSide)
      return false;
    width_ = parameters->width;
    height_ = parameters->height;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) return false;
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), parameters) < 0) return false;
    decoder_->thread_count = 1;
    // A picture larger than the header says is not even allocated past the limit.
    decoder_->max_pixels = std::int64_t(kMaxSide) * kMaxSide;
    if (avcodec_open2(decoder_.get(), codec, nullptr) < 0) return false;
    for (unsigned i = 0; i < format_->nb_streams; ++i)
      if (int(i) != index_) format_->streams[i]->discard = AVDISCARD_ALL;
    packet_.reset(av_packet_alloc());
    decoded_.reset(av_frame_alloc());
    current_.reset(av_frame_alloc());
    ahead_.reset(av_frame_alloc());
    return packet_ && decoded_ && current_ && ahead_;
  }

  std::span<const std::uint8_t> GetFrame(std::int32_t position) override {
    const AviStreamInfo& info = clip_->headers.streams[header_].info;
    const std::int64_t wanted = std::int64_t(position) - info.start;
    if (wanted < 0 || wanted >= info.length) return {};
    if (wanted == shownIndex_ && !dib_.empty()) return dib_;
    // Whether the decoder sends pictures out of order shows with its first picture.
    if (!probed_) Probe();
    std::int64_t target = 0;
    if (SeekTarget(wanted, target) && !SeekTo(target) && !SeekTo(0)) return {};
    std::span<const std::uint8_t> found = Find(wanted);
    // A seek that landed past the picture (no key frame before it in the
    // index): decode from the start instead.
    if (found.empty() && seekedTo_ > 0 && currentIndex_ < 0 && SeekTo(0)) found = Find(wanted);
    return found;
  }

 private:
  // The picture at `wanted` is the last one the stream holds at or before
  // it (a frame without data repeats the one before, and past the last
  // picture that picture stays).
  std::span<const std::uint8_t> Find(std::int64_t wanted) {
    if (aheadIndex_ >= 0 && aheadIndex_ <= wanted) {
      av_frame_unref(current_.get());
      av_frame_move_ref(current_.get(), ahead_.get());
      currentIndex_ = aheadIndex_;
      aheadIndex_ = -1;
    }
    while (currentIndex_ < wanted && aheadIndex_ < 0 && !ended_) {
      const std::int64_t index = DecodeNext();
      if (index < 0) break;
      if (index <= wanted) {
        av_frame_unref(current_.get());
        av_frame_move_ref(current_.get(), decoded_.get());
        currentIndex_ = index;
      } else {
        av_frame_unref(ahead_.get());
        av_frame_move_ref(ahead_.get(), decoded_.get());
        aheadIndex_ = index;
      }
    }
    if (currentIndex_ < 0 || currentIndex_ > wanted) return {};
    if (convertedIndex_ != currentIndex_ && !Convert(*current_)) return {};
    convertedIndex_ = currentIndex_;
    shownIndex_ = wanted;
    return dib_;
  }

  // Decodes the first picture, as the stream's first position: from then on
  // the decoder tells whether it reorders.
  void Probe() {
    probed_ = true;
    if (currentIndex_ >= 0 || aheadIndex_ >= 0 || ended_) return;
    const std::int64_t index = DecodeNext();
    if (index < 0) return;
    av_frame_move_ref(ahead_.get(), decoded_.get());
    aheadIndex_ = index;
  }

  // Whether the picture cannot be reached by decoding on, because it lies
  // behind what was decoded or a key frame after the current picture comes
  // first; `target` is then where to seek (for the demuxer's index).
  bool SeekTarget(std::int64_t wanted, std::int64_t& target) {
    if (currentIndex_ < wanted && aheadIndex_ >= 0 && wanted < aheadIndex_) return false;
    if (currentIndex_ == wanted) return false;
    if (reorders_) {
      // Pictures come in another order than their packets, so a key frame's
      // packet number is not its position: seek only to the start or to a
      // key frame whose position was seen.
      std::int64_t packet = 0, position = 0;
      for (const auto& [keyPacket, keyPosition] : keyPositions_)
        if (keyPosition <= wanted && keyPosition > position) packet = keyPacket, position = keyPosition;
      target = packet;
      return currentIndex_ > wanted || position > std::max(currentIndex_, aheadIndex_);
    }
    target = wanted;
    if (currentIndex_ > wanted) return true;
    AVStream* stream = format_->streams[index_];
    const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(stream, wanted, AVSEEK_FLAG_BACKWARD);
    return key && key->timestamp > nextIndex_ && key->timestamp <= wanted;
  }

  bool SeekTo(std::int64_t target) {
    if (av_seek_frame(format_.get(), index_, target, AVSEEK_FLAG_BACKWARD) < 0 &&
        (target != 0 || avformat_seek_file(format_.get(), index_, INT64_MIN, 0, 0, 0) < 0))
      return false;
    avcodec_flush_buffers(decoder_.get());
    seekedTo_ = target;
    nextIndex_ = target == 0 ? 0 : -1;  // unknown until a picture tells its time
    awaitedPacket_ = -1;
    if (reorders_ && target != 0) {
      // The key frame's picture comes first at its known position; pictures
      // of the group before it that come out are dropped.
      const auto known = keyPositions_.find(target);
      if (known == keyPositions_.end()) return SeekTo(0);
      nextIndex_ = known->second;
      awaitedPacket_ = target;
    }
    currentIndex_ = aheadIndex_ = convertedIndex_ = shownIndex_ = -1;
    av_frame_unref(current_.get());
    av_frame_unref(ahead_.get());
    ended_ = false;
    draining_ = false;
    return true;
  }

  // The position of a picture of a decoder that reorders: pictures come in
  // their order, one position each (as FFmpeg's own decoding numbers them),
  // counted from the start or from a key frame whose position is known.
  // -1 for a picture to drop.
  std::int64_t ReorderedIndex() {
    const std::int64_t packet = decoded_->pts;  // the number of the picture's own packet
    if (awaitedPacket_ >= 0) {
      if (packet != awaitedPacket_) return -1;
      awaitedPacket_ = -1;
    }
    const std::int64_t index = nextIndex_++;
    if (keyPackets_.contains(packet)) keyPositions_[packet] = index;
    return index;
  }

  // Decodes the next picture into decoded_; its frame index, or -1 at the end.
  std::int64_t DecodeNext() {
    for (;;) {
      const int got = avcodec_receive_frame(decoder_.get(), decoded_.get());
      if (got == 0) {
        if (!reorders_ && (decoder_->has_b_frames > 0 || decoded_->pict_type == AV_PICTURE_TYPE_B)) reorders_ = true;
        if (reorders_ && nextIndex_ >= 0) {
          const std::int64_t index = ReorderedIndex();
          if (index >= 0) return index;
          av_frame_unref(decoded_.get());
          continue;
        }
        std::int64_t index = decoded_->best_effort_timestamp;
        if (index == AV_NOPTS_VALUE && nextIndex_ < 0) {
          // After a seek a picture must tell its time; else start over.
          av_frame_unref(decoded_.get());
          if (!SeekTo(0)) {
            ended_ = true;
            return -1;
          }
          continue;
        }
        if (index == AV_NOPTS_VALUE || index < nextIndex_) index = nextIndex_;
        nextIndex_ = index + 1;
        return index;
      }
      if (got == AVERROR_EOF || draining_ || got != AVERROR(EAGAIN)) {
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
          // The picture carries its packet's number (the demuxer's decoding
          // time stamp) as its time; a decoder that reorders hands it on.
          packet_->pts = packet_->dts;
          if ((packet_->flags & AV_PKT_FLAG_KEY) && packet_->dts != AV_NOPTS_VALUE) keyPackets_.insert(packet_->dts);
          const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
          av_packet_unref(packet_.get());
          if (sent < 0 && sent != AVERROR(EAGAIN)) continue;  // a damaged packet: try the next
          break;
        }
        av_packet_unref(packet_.get());
      }
    }
  }

  // Lays out dib_ for a picture: the header and room for the colour table
  // and rows. The buffer is kept while the layout stays, so its row padding
  // stays zero and nothing is allocated from frame to frame.
  std::uint8_t* Layout(int w, int h, int bits, int colors, int stride) {
    const std::size_t size = 40 + std::size_t(colors) * 4 + std::size_t(stride) * h;
    if (dib_.size() != size || w != dibWidth_ || h != dibHeight_ || bits != dibBits_) {
      dib_.assign(size, 0);
      const std::int32_t header[] = {40, w, h};
      std::memcpy(dib_.data(), header, sizeof header);
      dib_[12] = 1;  // planes
      dib_[14] = std::uint8_t(bits);
      const std::uint32_t imageSize = std::uint32_t(stride) * h, used = std::uint32_t(colors);
      std::memcpy(dib_.data() + 20, &imageSize, 4);
      std::memcpy(dib_.data() + 32, &used, 4);
      dibWidth_ = w, dibHeight_ = h, dibBits_ = bits;
    }
    return dib_.data() + 40 + std::size_t(colors) * 4;
  }

  // A picture as a bottom-up DIB of the stream's declared size: palette
  // pictures keep their 8 bits and colour table, others become 24-bit. A
  // picture of another size than declared is scaled to it.
  bool Convert(const AVFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0 || frame.width > kMaxSide || frame.height > kMaxSide) return false;
    const int w = width_, h = height_;
    const bool sameSize = frame.width == w && frame.height == h;
    if (sameSize && frame.format == AV_PIX_FMT_PAL8 && frame.data[0] && frame.data[1]) {
      const int stride = (w + 3) / 4 * 4;
      std::uint8_t* rows = Layout(w, h, 8, 256, stride);
      // FFmpeg's palette is 0xAARRGGBB in native order: blue, green, red, alpha
      // in memory, as a colour-table entry with its reserved byte cleared.
      std::uint8_t* table = rows - 256 * 4;
      std::memcpy(table, frame.data[1], 256 * 4);
      for (int i = 0; i < 256; ++i) table[i * 4 + 3] = 0;
      for (int y = 0; y < h; ++y)
        std::memcpy(rows + std::size_t(stride) * (h - 1 - y), frame.data[0] + std::ptrdiff_t(y) * frame.linesize[0],
                    std::size_t(w));
      return true;
    }
    scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, AVPixelFormat(frame.format), w, h,
                                   AV_PIX_FMT_BGR24, (sameSize ? SWS_POINT : SWS_BILINEAR) | SWS_ACCURATE_RND |
                                   SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!scaler_) return false;
    const int stride = (w * 3 + 3) / 4 * 4;
    std::uint8_t* rows = Layout(w, h, 24, 0, stride);
    // Bottom-up: the first row of the picture is the last in memory.
    std::uint8_t* planes[4] = {rows + std::size_t(stride) * (h - 1)};
    int strides[4] = {-stride};
    sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, strides);
    return true;
  }

  std::shared_ptr<const Clip> clip_;
  std::size_t header_;
  FormatPtr format_;
  int index_ = -1;
  int width_ = 0, height_ = 0;  // the picture's size as the stream's format declares it
  std::unique_ptr<AVCodecContext, CodecCloser> decoder_;
  std::unique_ptr<AVPacket, PacketCloser> packet_;
  // The picture just decoded; the last one at or before what was asked;
  // one decoded past what was asked, kept for the next call.
  std::unique_ptr<AVFrame, FrameCloser> decoded_, current_, ahead_;
  SwsContext* scaler_ = nullptr;
  std::int64_t nextIndex_ = 0, seekedTo_ = 0;  // the index the next decoded picture gets at the least
  std::int64_t currentIndex_ = -1, aheadIndex_ = -1, convertedIndex_ = -1, shownIndex_ = -1;
  bool ended_ = false, draining_ = false;
  // Decoders that reorder: the packet numbers of key frames sent, the
  // positions of those whose pictures came out, and the key frame awaited
  // after a seek.
  bool probed_ = false, reorders_ = false;
  std::set<std::int64_t> keyPackets_;
  std::map<std::int64_t, std::int64_t> keyPositions_;
  std::int64_t awaitedPacket_ = -1;
  std::vector<std::uint8_t> dib_;
  int dibWidth_ = 0, dibHeight_ = 0, dibBits_ = 0;
};

}  // namespace

std::unique_ptr<AviFrameReader> OpenFrameReader(std::shared_ptr<const Clip> clip, std::size_t header) {
  auto reader = std::make_unique<FfmpegFrameReader>(std::move(clip), header);
  if (!reader->Open()) return nullptr;
  return reader;
}

}  // namespace orbuno::platform::avi_ffmpeg
