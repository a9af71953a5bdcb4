// The clip reader over FFmpeg, in the clip module: the holders of FFmpeg's
// objects, the demuxer and what the streams share. Internal to the POSIX
// backend.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstddef>
#include <memory>
#include <string>

#include "platform/avi.h"
#include "platform/posix/avi_headers.h"

namespace orbuno::platform::avi_ffmpeg {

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

struct Clip {
  std::string path;
  avi_headers::Headers headers;
};

// Opens the file with the AVI demuxer; null with a reason on failure.
FormatPtr OpenDemuxer(const std::string& path, std::string* why);

// The index among the demuxer's streams of the n-th stream header of the file.
int DemuxerIndex(const AVFormatContext& context, const avi_headers::Headers& headers, std::size_t header);

// The n-th stream of a clip (avi_ffmpeg_sound.cpp).
std::unique_ptr<AviStream> MakeStream(std::shared_ptr<const Clip> clip, std::size_t header);

// A frame reader over the n-th stream of a clip, a video stream; null when
// its decoder cannot be opened (avi_ffmpeg_frames.cpp).
std::unique_ptr<AviFrameReader> OpenFrameReader(std::shared_ptr<const Clip> clip, std::size_t header);

}  // namespace orbuno::platform::avi_ffmpeg
