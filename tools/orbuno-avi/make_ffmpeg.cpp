#include "make_ffmpeg.h"

#include "make_decoders.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace orbuno::avitool {
namespace {

// How libavutil refuses a picture past a decoder's max_pixels.
constexpr const char* kPixelCountRefusal = "Picture size %ux%u exceeds specified max pixel count";
// How the MP4/MOV demuxer refuses a file without its index.
constexpr const char* kNoMoov = "moov atom not found";

// What the libraries have reported, from any of their threads.
struct Reported {
  std::mutex lock;
  std::string last;
};

Reported& Errors() {
  static Reported reported;
  return reported;
}

// The decoder a message comes from, itself or through the helper that
// reports for it (the picture size check).
const AVCodecContext* CodecOf(void* object) {
  for (int depth = 0; object && depth < 3; ++depth) {
    const AVClass* from = *static_cast<const AVClass* const*>(object);
    if (!from) return nullptr;
    if (from == avcodec_get_class()) return static_cast<const AVCodecContext*>(object);
    if (from->parent_log_context_offset <= 0) return nullptr;
    object = *reinterpret_cast<void**>(static_cast<std::uint8_t*>(object) + from->parent_log_context_offset);
  }
  return nullptr;
}

void KeepError(void* object, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  Reported& reported = Errors();
  const std::lock_guard<std::mutex> hold(reported.lock);
  reported.last = text;
  while (!reported.last.empty() && (reported.last.back() == '\n' || reported.last.back() == ' '))
    reported.last.pop_back();
  const AVClass* from = object ? *static_cast<const AVClass* const*>(object) : nullptr;
  // The maker's own decoder refusing a picture past its size: said in the
  // maker's words.
  unsigned width = 0, height = 0;
  if (const AVCodecContext* codec = CodecOf(object); codec && codec->opaque &&
      std::strncmp(format, kPixelCountRefusal, std::strlen(kPixelCountRefusal)) == 0 &&
      std::sscanf(text, "Picture size %ux%u", &width, &height) == 2)
    StreamDecoder::RefusePixels(codec->opaque, width, height);
  if (from != avformat_get_class()) return;
  const auto* demuxer = static_cast<AVFormatContext*>(object);
  if (auto* report = static_cast<DemuxerReport*>(demuxer->opaque)) {
    ++(demuxer->pb && avio_feof(demuxer->pb) ? report->errorsAtEnd : report->errors);
    report->last = reported.last;
  }
}

}  // namespace

void QuietLibraries() { av_log_set_callback(KeepError); }

std::string LastLibraryError() {
  const std::lock_guard<std::mutex> hold(Errors().lock);
  return Errors().last;
}

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

int Check(int result, const std::string& what) {
  if (result < 0) throw MakeError(what + ": " + AvErrorText(result));
  return result;
}

FramePtr NewFrame() {
  FramePtr frame(av_frame_alloc());
  if (!frame) throw std::bad_alloc();
  return frame;
}

PacketPtr NewPacket() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  return packet;
}

std::string InputUrl(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) == 0) return "file:" + path;
  return path;
}

std::string InputFile(const std::string& path) {
  const std::string url = InputUrl(path);
  return url.starts_with("file:") ? url.substr(5) : url;
}

StreamDecoder::StreamDecoder(const std::string& path, AVMediaType type) : path_(path) {
  AVFormatContext* format = avformat_alloc_context();
  if (!format) throw std::bad_alloc();
  format->opaque = &loss_.Report();
  const int opened = avformat_open_input(&format, InputUrl(path).c_str(), nullptr, nullptr);
  // An MP4 or MOV file gets its index last, when the recording ends.
  if (opened == AVERROR_INVALIDDATA && loss_.Report().last == kNoMoov)
    throw MakeError(path + ": cannot be read: its index is missing, as when a recording stops before its end");
  if (opened < 0) throw MakeError(path + ": cannot be read: " + AvErrorText(opened));
  format_.reset(format);
  // Probing decodes a picture too, in pixels of any format: no more of
  // them than kMaxPictureBytes holds at 16 bytes a pixel (floating-point
  // RGBA). Larger pictures are left to the decoder below, which checks
  // their bytes before it allocates them.
  std::vector<AVDictionary*> limits(format->nb_streams, nullptr);
  for (AVDictionary*& limit : limits) av_dict_set_int(&limit, "max_pixels", kMaxPictureBytes / 16, 0);
  const int found = avformat_find_stream_info(format, limits.data());
  for (AVDictionary*& limit : limits) av_dict_free(&limit);
  if (found < 0) throw MakeError(path + ": cannot be read: " + AvErrorText(found));

  const int index = av_find_best_stream(format, type, -1, -1, nullptr, 0);
  if (index == AVERROR_STREAM_NOT_FOUND) return;
  const AVCodec* decoder = index < 0 ? nullptr : ListedDecoder(format->streams[index]->codecpar->codec_id);
  if (!decoder)
    throw MakeError(path + ": no decoder for its " + av_get_media_type_string(type) + " stream");
  stream_ = format->streams[index];
  loss_.Opened(*stream_);
  // Only this stream's packets are wanted.
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (int(i) != index) format->streams[i]->discard = AVDISCARD_ALL;

  codec_.reset(avcodec_alloc_context3(decoder));
  if (!codec_) throw std::bad_alloc();
  Check(avcodec_parameters_to_context(codec_.get(), stream_->codecpar), path + ": decoder set-up");
  codec_->pkt_timebase = stream_->time_base;
  codec_->thread_count = kDecoderThreads;
  codec_->max_pixels = std::int64_t(kMaxInputSide) * kMaxInputSide;
  codec_->opaque = this;
  codec_->get_buffer2 = &StreamDecoder::GetBuffer;
  Check(avcodec_open2(codec_.get(), decoder, nullptr), path + ": cannot open its decoder");
}

std::string TooManyPixels(std::int64_t width, std::int64_t height) {
  return "its pictures are " + std::to_string(width) + " x " + std::to_string(height) + ", more than the " +
         std::to_string(kMaxInputSide) + " x " + std::to_string(kMaxInputSide) + " pixels the maker reads";
}

void StreamDecoder::RefusePixels(void* self, std::int64_t width, std::int64_t height) {
  auto* decoder = static_cast<StreamDecoder*>(self);
  const std::lock_guard<std::mutex> hold(decoder->refused_);
  if (decoder->refusal_.empty()) decoder->refusal_ = decoder->path_ + ": " + TooManyPixels(width, height);
}

int StreamDecoder::GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
  if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
    const auto format = AVPixelFormat(frame->format);
    const int bytes = av_image_get_buffer_size(format, frame->width, frame->height, 1);
    if (bytes > kMaxPictureBytes) {
      auto* self = static_cast<StreamDecoder*>(codec->opaque);
      const char* name = av_get_pix_fmt_name(format);
      const std::lock_guard<std::mutex> hold(self->refused_);
      self->refusal_ = self->path_ + ": one picture of " + std::to_string(frame->width) + " x " +
                       std::to_string(frame->height) + " pixels in " + (name ? name : "an unknown format") +
                       " takes more than the " + std::to_string(kMaxPictureBytes >> 20) +
                       " MB the maker decodes";
      return AVERROR(ENOMEM);
    }
  }
  return avcodec_default_get_buffer2(codec, frame, flags);
}

bool StreamDecoder::AtFileEnd() const { return format_->pb && avio_feof(format_->pb); }

AVFrame* StreamDecoder::Next() {
  while (!done_) {
    const int received = avcodec_receive_frame(codec_.get(), frame_.get());
    {
      const std::lock_guard<std::mutex> hold(refused_);
      if (!refusal_.empty()) throw MakeError(refusal_);
    }
    if (received == 0) {
      ++frames_;
      return frame_.get();
    }
    if (received == AVERROR_EOF) break;
    // A picture the decoder cannot make is skipped, and the ones after it
    // are still decoded.
    if (received != AVERROR(EAGAIN)) {
      loss_.Rejected();
      continue;
    }
    if (draining_) break;  // a decoder that keeps asking for input at the end
    // The decoder wants input: the stream's next packet, or the end.
    int read;
    while ((read = av_read_frame(format_.get(), packet_.get())) >= 0 && packet_->stream_index != stream_->index)
      av_packet_unref(packet_.get());
    if (read < 0) {
      loss_.Ended(read);
      draining_ = true;
      avcodec_send_packet(codec_.get(), nullptr);
      continue;
    }
    loss_.Read(*packet_, AtFileEnd());
    const int sent = avcodec_send_packet(codec_.get(), packet_.get());
    av_packet_unref(packet_.get());
    // A picture GetBuffer refused here is reported after the next receive.
    if (sent < 0 && sent != AVERROR(EAGAIN)) loss_.Rejected();
  }
  done_ = true;
  return nullptr;
}

std::string StreamDecoder::Loss() {
  if (!Found()) return {};
  // What the decoder still holds was decoded, not lost.
  int decoded = frames_;
  if (!done_) {
    avcodec_send_packet(codec_.get(), nullptr);
    for (int got; (got = avcodec_receive_frame(codec_.get(), frame_.get())) != AVERROR_EOF && got != AVERROR(EAGAIN);)
      if (got == 0) {
        ++decoded;
        av_frame_unref(frame_.get());
      } else {
        loss_.Rejected();
      }
    done_ = true;
  }
  return loss_.Text(*format_, *stream_, decoded);
}

}  // namespace orbuno::avitool
