#include "make_ffmpeg.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace orbuno::avitool {
namespace {

std::string& LastError() {
  static std::string text;
  return text;
}

void KeepError(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  std::string& last = LastError();
  last = text;
  while (!last.empty() && (last.back() == '\n' || last.back() == ' ')) last.pop_back();
}

}  // namespace

void QuietLibraries() { av_log_set_callback(KeepError); }

std::string LastLibraryError() { return LastError(); }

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
  AVFormatContext* format = nullptr;
  const int opened = avformat_open_input(&format, InputUrl(path).c_str(), nullptr, nullptr);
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

  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(format, type, -1, -1, &decoder, 0);
  if (index == AVERROR_STREAM_NOT_FOUND) return;
  if (index < 0 || !decoder)
    throw MakeError(path + ": no decoder for its " + av_get_media_type_string(type) + " stream");
  stream_ = format->streams[index];
  // Only this stream's packets are wanted.
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (int(i) != index) format->streams[i]->discard = AVDISCARD_ALL;

  codec_.reset(avcodec_alloc_context3(decoder));
  if (!codec_) throw std::bad_alloc();
  Check(avcodec_parameters_to_context(codec_.get(), stream_->codecpar), path + ": decoder set-up");
  codec_->pkt_timebase = stream_->time_base;
  codec_->thread_count = kDecoderThreads;
  codec_->thread_type = FF_THREAD_SLICE;
  codec_->max_pixels = std::int64_t(kMaxInputSide) * kMaxInputSide;
  codec_->opaque = this;
  codec_->get_buffer2 = &StreamDecoder::GetBuffer;
  Check(avcodec_open2(codec_.get(), decoder, nullptr), path + ": cannot open its decoder");
}

int StreamDecoder::GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
  if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
    const auto format = AVPixelFormat(frame->format);
    const int bytes = av_image_get_buffer_size(format, frame->width, frame->height, 1);
    if (bytes > kMaxPictureBytes) {
      auto* self = static_cast<StreamDecoder*>(codec->opaque);
      const char* name = av_get_pix_fmt_name(format);
      self->refusal_ = self->path_ + ": one picture of " + std::to_string(frame->width) + " x " +
                       std::to_string(frame->height) + " pixels in " + (name ? name : "an unknown format") +
                       " takes more than the " + std::to_string(kMaxPictureBytes >> 20) +
                       " MB the maker decodes";
      return AVERROR(ENOMEM);
    }
  }
  return avcodec_default_get_buffer2(codec, frame, flags);
}

void StreamDecoder::EndInput(const std::string& damage) {
  damage_ = damage;
  draining_ = true;
  avcodec_send_packet(codec_.get(), nullptr);
}

AVFrame* StreamDecoder::Next() {
  while (!done_) {
    const int received = avcodec_receive_frame(codec_.get(), frame_.get());
    if (!refusal_.empty()) throw MakeError(refusal_);
    if (received == 0) {
      ++frames_;
      return frame_.get();
    }
    if (received == AVERROR_EOF || draining_) break;
    // Before the first frame a packet the decoder refuses is skipped; after
    // it the stream ends there.
    if (received != AVERROR(EAGAIN)) {
      if (frames_ > 0) EndInput(AvErrorText(received));
      continue;
    }
    // The decoder wants input: the stream's next packet, or the end.
    int read;
    while ((read = av_read_frame(format_.get(), packet_.get())) >= 0 && packet_->stream_index != stream_->index)
      av_packet_unref(packet_.get());
    if (read < 0) {
      EndInput({});
      continue;
    }
    const int sent = avcodec_send_packet(codec_.get(), packet_.get());
    av_packet_unref(packet_.get());
    // A picture GetBuffer refused here is reported after the next receive.
    if (sent < 0 && sent != AVERROR(EAGAIN) && frames_ > 0) EndInput(AvErrorText(sent));
  }
  done_ = true;
  return nullptr;
}

}  // namespace orbuno::avitool
