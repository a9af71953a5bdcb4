#include "make_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace orbuno::avitool {
namespace {

constexpr AVRational kMicroseconds{1, 1000000};

// The centre of a picture that fills a square on screen: the whole height
// of a wide picture, the whole width of a tall one, by its pixels' shape
// (`aspect`, their width to their height).
void CropToSquare(AVFrame* frame, AVRational aspect) {
  if (aspect.num <= 0 || aspect.den <= 0) aspect = {1, 1};
  const double pixelShape = av_q2d(aspect);
  const double shownWidth = frame->width * pixelShape;
  int width = frame->width, height = frame->height;
  if (shownWidth > height)
    width = int(std::lround(height / pixelShape));
  else
    height = int(std::lround(shownWidth));
  width = std::clamp(width, 1, frame->width);
  height = std::clamp(height, 1, frame->height);
  frame->crop_left = std::size_t(frame->width - width) / 2;
  frame->crop_right = std::size_t(frame->width - width) - frame->crop_left;
  frame->crop_top = std::size_t(frame->height - height) / 2;
  frame->crop_bottom = std::size_t(frame->height - height) - frame->crop_top;
  // Formats that cannot be cut at any pixel keep their whole picture,
  // squeezed rather than lost.
  if (av_frame_apply_cropping(frame, AV_FRAME_CROP_UNALIGNED) < 0)
    frame->crop_left = frame->crop_right = frame->crop_top = frame->crop_bottom = 0;
}

// Quarter turns clockwise that a stream's display matrix asks for.
int QuarterTurns(const AVStream* stream) {
  std::size_t size = 0;
  const auto* matrix =
      reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
  if (!matrix || size < 9 * sizeof(std::int32_t)) return 0;
  const double counterclockwise = av_display_rotation_get(matrix);
  if (std::isnan(counterclockwise)) return 0;
  const long turns = std::lround(-counterclockwise / 90.0) % 4;
  return int(turns < 0 ? turns + 4 : turns);
}

// A square RGB picture turned `turns` quarter turns clockwise.
void Turn(const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to, int turns) {
  constexpr int n = kClipSide;
  to.resize(from.size());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // The source of the turned picture's pixel (x, y).
      const int sx = turns == 1 ? y : turns == 2 ? n - 1 - x : n - 1 - y;
      const int sy = turns == 1 ? n - 1 - x : turns == 2 ? n - 1 - y : x;
      std::memcpy(&to[(std::size_t(y) * n + x) * 3], &from[(std::size_t(sy) * n + sx) * 3], 3);
    }
}

}  // namespace

ClipPictures::ClipPictures(const std::string& path, int fps, std::optional<int> frames, int maxFrames)
    : path_(path), decoder_(path, AVMEDIA_TYPE_VIDEO), fps_(fps), frames_(frames), maxFrames_(maxFrames) {
  if (!decoder_.Found()) throw MakeError(path + ": has no video");
  const AVCodecParameters* video = decoder_.Stream()->codecpar;
  if (std::int64_t(video->width) * video->height > std::int64_t(kMaxInputSide) * kMaxInputSide)
    throw MakeError(path + ": " + TooManyPixels(video->width, video->height));
  turns_ = QuarterTurns(decoder_.Stream());
}

ClipPictures::~ClipPictures() { sws_freeContext(scaler_); }

double ClipPictures::StartSeconds() const {
  const AVRational base = decoder_.Stream()->time_base;
  if (firstStamp_) return double(*firstStamp_) * av_q2d(base);
  const std::int64_t start = decoder_.Stream()->start_time;
  return start == AV_NOPTS_VALUE ? 0.0 : double(start) * av_q2d(base);
}

int ClipPictures::ExpectedFrames() const {
  if (frames_) return *frames_;
  const AVStream* stream = decoder_.Stream();
  double seconds;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    seconds = double(stream->duration) * av_q2d(stream->time_base);
  else if (decoder_.Format()->duration != AV_NOPTS_VALUE && decoder_.Format()->duration > 0)
    seconds = double(decoder_.Format()->duration) / AV_TIME_BASE;
  else
    return 0;
  return int(std::clamp(std::ceil(seconds * fps_), 1.0, double(maxFrames_)));
}

bool ClipPictures::ReadPending() {
  AVFrame* frame = decoder_.Next();
  if (!frame) return false;

  AVStream* stream = decoder_.Stream();
  const AVRational base = stream->time_base;
  // A picture lasts its packet's duration, else as long as the one before,
  // else a period of the stream's rate, else one of the clip's.
  const AVRational rate = av_guess_frame_rate(decoder_.Format(), stream, frame);
  std::int64_t period = (rate.num > 0 && rate.den > 0) ? av_rescale_q(1, av_inv_q(rate), base) : 0;
  if (period <= 0) period = std::max<std::int64_t>(1, av_rescale_q(1, {1, fps_}, base));

  std::int64_t stamp = frame->best_effort_timestamp;
  if (stamp == AV_NOPTS_VALUE) stamp = lastStamp_ ? *lastStamp_ + (lastGap_ > 0 ? lastGap_ : period) : 0;
  if (!firstStamp_) firstStamp_ = stamp;
  if (lastStamp_) {
    if (stamp > *lastStamp_) lastGap_ = stamp - *lastStamp_;
    stamp = std::max(stamp, *lastStamp_);  // the clock never runs backwards
  }
  lastStamp_ = stamp;
  pendingTime_ = av_rescale_q(stamp - *firstStamp_, base, kMicroseconds);
  const std::int64_t duration = frame->pkt_duration > 0 ? frame->pkt_duration : lastGap_ > 0 ? lastGap_ : period;
  endTime_ = pendingTime_ + std::max<std::int64_t>(1, av_rescale_q(duration, base, kMicroseconds));
  // Only the clip's own picture is kept: the decoded one goes at once.
  Convert(frame, pending_);
  av_frame_unref(frame);
  return true;
}

bool ClipPictures::Next(std::vector<std::uint8_t>& rgb) {
  if (index_ >= maxFrames_ || (frames_ && index_ >= *frames_)) return false;
  const std::int64_t time = av_rescale(index_, 1000000, fps_);
  if (!haveCurrent_) {
    if (!ReadPending()) {
      const std::string why = LastLibraryError();
      throw MakeError(path_ + ": has no picture that can be decoded" +
                      (why.empty() ? "" : " (" + why + ")"));
    }
    std::swap(current_, pending_);
    haveCurrent_ = true;
    havePending_ = ReadPending();
  }
  while (havePending_ && pendingTime_ <= time) {
    std::swap(current_, pending_);
    havePending_ = ReadPending();
  }
  // Without a length of its own the clip ends with the input.
  if (!havePending_ && !frames_ && index_ > 0 && time >= endTime_) return false;
  rgb = current_;
  ++index_;
  return true;
}

void ClipPictures::Convert(AVFrame* frame, std::vector<std::uint8_t>& rgb) {
  AVFrame* square = square_.get();  // empty between calls
  Check(av_frame_ref(square, frame), "a picture");
  // The pixels' shape as players take it: the container's where it states
  // one, else the stream's.
  CropToSquare(square, av_guess_sample_aspect_ratio(decoder_.Format(), decoder_.Stream(), frame));
  const auto format = AVPixelFormat(square->format);
  scaler_ = sws_getCachedContext(scaler_, square->width, square->height, format, kClipSide, kClipSide,
                                 AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!scaler_) throw MakeError(std::string("pictures of ") + av_get_pix_fmt_name(format) + " cannot be converted");
  const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
  if (description && !(description->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL))) {
    // Colours as the video says they are stored (HD video is BT.709).
    const int* coefficients = sws_getCoefficients(square->colorspace);
    sws_setColorspaceDetails(scaler_, coefficients, square->color_range == AVCOL_RANGE_JPEG,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  }
  std::vector<std::uint8_t>& scaled = turns_ ? unturned_ : rgb;
  scaled.resize(std::size_t(kClipSide) * kClipSide * 3);
  std::uint8_t* planes[4] = {scaled.data(), nullptr, nullptr, nullptr};
  int strides[4] = {kClipSide * 3, 0, 0, 0};
  sws_scale(scaler_, square->data, square->linesize, 0, square->height, planes, strides);
  av_frame_unref(square);
  if (turns_) Turn(unturned_, rgb, turns_);
}

}  // namespace orbuno::avitool
