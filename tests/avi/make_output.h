// A file written by FFmpeg's muxer with its encoders, and the tone its sound
// is made of, for the writers of the maker's inputs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "ffmpeg_test_util.h"
#include "make_inputs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orbuno::testing {

struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// A file being written by a muxer, with its encoders.
class Output {
 public:
  Output(const std::string& path, const char* format) : path_(path) {
    av_log_set_level(AV_LOG_ERROR);  // no encoder statistics
    Check(avformat_alloc_output_context2(&format_, nullptr, format, path.c_str()), "a " + std::string(format) + " file");
  }
  ~Output() {
    if (format_->pb) avio_closep(&format_->pb);
    avformat_free_context(format_);
  }

  // A new stream with its encoder, `setUp` filling in its parameters.
  void Add(Encoder& encoder, const char* name, const std::function<void(AVCodecContext*)>& setUp,
           AVDictionary* options = nullptr) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) throw std::runtime_error(std::string("no encoder ") + name);
    encoder.context = avcodec_alloc_context3(codec);
    encoder.stream = avformat_new_stream(format_, nullptr);
    setUp(encoder.context);
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(encoder.context, codec, &options), std::string("opening ") + name);
    av_dict_free(&options);
    Check(avcodec_parameters_from_context(encoder.stream->codecpar, encoder.context), "stream parameters");
    encoder.stream->time_base = encoder.context->time_base;
  }

  void Start(AVDictionary* options = nullptr) {
    Check(avio_open(&format_->pb, path_.c_str(), AVIO_FLAG_WRITE), "opening " + path_);
    Check(avformat_write_header(format_, &options), "writing the header");
    av_dict_free(&options);
  }

  // Encodes `frame` (null: the end) and writes what comes out.
  void Send(Encoder& encoder, const AVFrame* frame) {
    Check(avcodec_send_frame(encoder.context, frame), "encoding");
    while (avcodec_receive_packet(encoder.context, packet_.get()) == 0) {
      // Every picture lasts its period, the last one too.
      if (encoder.context->codec_type == AVMEDIA_TYPE_VIDEO && packet_->duration == 0) packet_->duration = 1;
      av_packet_rescale_ts(packet_.get(), encoder.context->time_base, encoder.stream->time_base);
      packet_->stream_index = encoder.stream->index;
      Check(av_interleaved_write_frame(format_, packet_.get()), "writing a packet");
    }
  }

  // A stream whose packets the caller makes (a codec this FFmpeg decodes
  // but has no encoder for), `setUp` filling in its parameters.
  AVStream* AddStream(const std::function<void(AVCodecParameters*)>& setUp) {
    AVStream* stream = avformat_new_stream(format_, nullptr);
    if (!stream) throw std::bad_alloc();
    setUp(stream->codecpar);
    return stream;
  }

  // Writes a packet the caller made, its times in the stream's time base.
  void Write(AVStream* stream, const std::uint8_t* data, int size, std::int64_t pts, std::int64_t duration) {
    Check(av_new_packet(packet_.get(), size), "a packet");
    std::copy(data, data + size, packet_->data);
    packet_->pts = packet_->dts = pts;
    packet_->duration = duration;
    packet_->stream_index = stream->index;
    Check(av_interleaved_write_frame(format_, packet_.get()), "writing a packet");
  }

  void Finish() { Check(av_write_trailer(format_), "writing the trailer"); }

 private:
  std::string path_;
  AVFormatContext* format_ = nullptr;
  PacketPtr packet_{av_packet_alloc()};
};

inline FramePtr NewPicture(AVPixelFormat format, int width, int height) {
  FramePtr frame(av_frame_alloc());
  frame->format = format;
  frame->width = width;
  frame->height = height;
  Check(av_frame_get_buffer(frame.get(), 0), "a picture");
  return frame;
}

// The tone's sample i (kToneHz), at full scale 1.
inline double Tone(std::int64_t i, int rate) { return 0.5 * std::sin(2 * M_PI * kToneHz * double(i) / rate); }

// `frame`'s samples from `start` on, in whatever sample format it has.
inline void FillTone(AVFrame* frame, std::int64_t start) {
  const auto format = AVSampleFormat(frame->format);
  const bool planar = av_sample_fmt_is_planar(format);
  const int channels = frame->ch_layout.nb_channels;
  for (int i = 0; i < frame->nb_samples; ++i) {
    const double value = Tone(start + i, frame->sample_rate);
    for (int c = 0; c < channels; ++c) {
      std::uint8_t* base = frame->data[planar ? c : 0];
      const int at = planar ? i : i * channels + c;
      switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_S16: reinterpret_cast<std::int16_t*>(base)[at] = std::int16_t(value * 32767); break;
        case AV_SAMPLE_FMT_S32: reinterpret_cast<std::int32_t*>(base)[at] = std::int32_t(value * 2147483647.0); break;
        case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(base)[at] = float(value); break;
        default: throw std::runtime_error(std::string("no tone in ") + av_get_sample_fmt_name(format));
      }
    }
  }
}

}  // namespace orbuno::testing
