// AVI clips on POSIX: the stream headers are read as stored; packets come
// from FFmpeg's AVI demuxer (libavformat), frames from its decoders
// (libavcodec) as DIBs (avi_ffmpeg_frames.cpp); audio is handed on as the
// stream stores it, through a bounded window (avi_ffmpeg_sound.cpp). This
// file opens the demuxer and the files, and holds the services.
#include "platform/posix/avi_ffmpeg.h"

#include <mutex>

namespace orbuno::platform {

namespace avi_ffmpeg {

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

int DemuxerIndex(const AVFormatContext& context, const avi_headers::Headers& headers, std::size_t header) {
  // The demuxer makes one stream per stream header, in the file's order.
  return header < context.nb_streams && context.nb_streams == headers.streams.size() ? int(header) : -1;
}

}  // namespace avi_ffmpeg

namespace {

using namespace avi_ffmpeg;

class FfmpegFile final : public AviFile {
 public:
  explicit FfmpegFile(std::shared_ptr<const Clip> clip) : clip_(std::move(clip)) {}
  std::unique_ptr<AviStream> GetStream(std::uint32_t type) override {
    for (std::size_t i = 0; i < clip_->headers.streams.size(); ++i)
      if (clip_->headers.streams[i].info.type == type) return MakeStream(clip_, i);
    return nullptr;
  }

 private:
  std::shared_ptr<const Clip> clip_;
};

class FfmpegServices final : public AviServices {
 public:
  std::unique_ptr<AviFile> Open(const std::string& path, std::string* why) override {
    auto clip = std::make_shared<Clip>();
    clip->path = path;
    std::string reason;
    if (!avi_headers::ReadFile(path, clip->headers, reason)) {
      if (why) *why = reason;
      return nullptr;
    }
    FormatPtr format = OpenDemuxer(path, why);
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
