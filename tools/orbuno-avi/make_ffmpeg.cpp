#include "make_ffmpeg.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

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

StreamDecoder::StreamDecoder(const std::string& path, AVMediaType type) : path_(path) {
  AVFormatContext* format = nullptr;
  const int opened = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
  if (opened < 0) throw MakeError(path + ": cannot be read: " + AvErrorText(opened));
  format_.reset(format);
  // Probing decodes a picture too: within the same bound.
  std::vector<AVDictionary*> limits(format->nb_streams, nullptr);
  for (AVDictionary*& limit : limits) av_dict_set_int(&limit, "max_pixels", std::int64_t(kMaxInputSide) * kMaxInputSide, 0);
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
  codec_->thread_count = 0;  // as many as the machine has
  codec_->max_pixels = std::int64_t(kMaxInputSide) * kMaxInputSide;
  Check(avcodec_open2(codec_.get(), decoder, nullptr), path + ": cannot open its decoder");
}

AVFrame* StreamDecoder::Next() {
  while (!done_) {
    const int received = avcodec_receive_frame(codec_.get(), frame_.get());
    if (received == 0) return frame_.get();
    if (received == AVERROR_EOF) break;
    if (received != AVERROR(EAGAIN)) throw MakeError(path_ + ": cannot be decoded: " + AvErrorText(received));
    if (draining_) break;
    // The decoder wants input: the stream's next packet, or the end.
    int read;
    while ((read = av_read_frame(format_.get(), packet_.get())) >= 0 && packet_->stream_index != stream_->index)
      av_packet_unref(packet_.get());
    if (read < 0) {
      draining_ = true;
      avcodec_send_packet(codec_.get(), nullptr);
      continue;
    }
    // A packet the decoder refuses is skipped; the stream goes on.
    avcodec_send_packet(codec_.get(), packet_.get());
    av_packet_unref(packet_.get());
  }
  done_ = true;
  return nullptr;
}

}  // namespace orbuno::avitool
