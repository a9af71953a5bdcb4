#include "make_loss.h"

#include <algorithm>
#include <cmath>

namespace orbuno::avitool {

void StreamLoss::Opened(AVStream& stream) {
  // An MP4's index, or an AVI's, which comes at its end.
  listed_ = avformat_index_get_entries_count(&stream);
}

void StreamLoss::Read(const AVPacket& packet, bool atFileEnd) {
  ++packets_;
  // A packet short of its size was cut by the file's end.
  if ((packet.flags & AV_PKT_FLAG_CORRUPT) && atFileEnd) cut_ = true;
  // A packet that starts past the end of the one before leaves room for
  // pictures the file counts and does not store (an AVI's empty chunks,
  // which show the picture before again).
  if (packet.dts == AV_NOPTS_VALUE || packet.duration <= 0) return;
  if (nextDts_ != AV_NOPTS_VALUE && packet.dts > nextDts_) gaps_ += (packet.dts - nextDts_) / packet.duration;
  nextDts_ = packet.dts + packet.duration;
}

void StreamLoss::Ended(int result) {
  ended_ = true;
  if (result != AVERROR_EOF) damaged_ = true;
}

void StreamLoss::Rejected() {
  // What is rejected once the file's end cut into the stream is that cut;
  // before it, damage, whatever code the decoder gives (older ones give
  // -1, which reads as "Operation not permitted").
  if (!cut_) damaged_ = true;
}

std::int64_t StreamLoss::Total(const AVFormatContext& format, const AVStream& stream, bool& about) const {
  about = false;
  if (!ended_) return packets_;  // the part read: all of it given to the decoder
  if (stream.nb_frames > 0) return std::max<std::int64_t>(stream.nb_frames - gaps_, packets_);
  // Every packet read, one picture each.
  if (demuxer_.errors + demuxer_.errorsAtEnd == 0) return packets_;
  // Packets the demuxer lost: the file's length at the stream's rate.
  about = true;
  const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
  double seconds = 0;
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
    seconds = double(stream.duration) * av_q2d(stream.time_base);
  else if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
    seconds = double(format.duration) / AV_TIME_BASE;
  if (rate.num <= 0 || rate.den <= 0 || seconds <= 0) return 0;
  return std::max<std::int64_t>(std::llround(seconds * av_q2d(rate)), packets_);
}

std::string StreamLoss::Text(const AVFormatContext& format, const AVStream& stream, std::int64_t decoded) const {
  bool endsEarly = cut_ || demuxer_.errorsAtEnd > 0;
  bool damaged = damaged_ || demuxer_.errors > 0;
  // Pictures the file counts and does not hold, with no cause seen: lost
  // in its middle where its index lists them, else where the file ends
  // (an AVI's index comes last).
  if (ended_ && stream.nb_frames > packets_ + gaps_ && !endsEarly && !damaged)
    (listed_ > packets_ ? damaged : endsEarly) = true;
  if (!endsEarly && !damaged) return {};
  const char* why = endsEarly && damaged ? "the file is damaged and ends early"
                    : endsEarly          ? "the file ends early"
                                         : "the file is damaged";
  bool about = false;
  const std::int64_t total = Total(format, stream, about);
  const std::int64_t lost = total - decoded;
  if (total > 0 && !about && lost <= 0) return {};
  std::string count;
  if (lost <= 0) count = "some of its";
  else if (about) count = "about " + std::to_string(lost) + " of its about " + std::to_string(total);
  else count = std::to_string(lost) + " of its " + (ended_ ? "" : "first ") + std::to_string(total);
  return count + " pictures cannot be decoded (" + why + ")";
}

}  // namespace orbuno::avitool
