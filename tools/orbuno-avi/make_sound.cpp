/*
 * Reads a file's audio through StreamDecoder and turns it into one channel of 16-bit samples at
 * kSoundRate. ReadSound lines the sound up against the pictures on the first frame, either padding
 * with silence or skipping samples. It builds a resampler from each frame's format, rate and
 * channels, and rebuilds it, flushing the old one first, whenever these change. SoundSink gathers
 * the resampler's output, applies the skip and the cap, and stops the reading once it holds
 * maxSamples.
 */
#include "make_sound.h"

#include <algorithm>
#include <cmath>

#include "make_ffmpeg.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace orbuno::avitool {
namespace {

struct ResamplerFree {
  void operator()(SwrContext* context) const { swr_free(&context); }
};

// Takes the resampler's output in order, dropping the first samples that
// lie before the clip's start and keeping at most `limit`.
class SoundSink {
 public:
  SoundSink(std::size_t limit) : limit_(limit) {}

  // New samples are zero, so this is silence, clipped at the limit: with a limit of 1000 and 900
  // held, Silence(300) leaves 1000.
  void Silence(std::size_t count) { samples_.resize(std::min(limit_, samples_.size() + count)); }
  // The skip is not applied here; it is taken from the front of what Take() receives next, over as
  // many calls as it needs.
  void Skip(std::size_t count) { skip_ += count; }
  bool Full() const { return samples_.size() >= limit_; }

  // Runs the resampler over `frame` (null: what it still holds).
  void Take(SwrContext* resampler, const AVFrame* frame) {
    const int in = frame ? frame->nb_samples : 0;
    // The most the resampler can give for `in` more samples, counting what it still buffers; with
    // no frame this is the flush.
    const int room = swr_get_out_samples(resampler, in);
    if (room <= 0) return;
    buffer_.resize(std::size_t(room));
    auto* out = reinterpret_cast<std::uint8_t*>(buffer_.data());
    const int made = Check(swr_convert(resampler, &out, room, frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, in),
                           "resampling the sound");
    // With a skip of 500 and 300 made, all 300 go, 200 remain to skip, and nothing is kept.
    std::size_t from = std::min<std::size_t>(skip_, std::size_t(made));
    skip_ -= from;
    // samples_ never grows past limit_ (Silence and Take both clip), so the room left cannot wrap
    // around.
    const std::size_t count = std::min(std::size_t(made) - from, limit_ - samples_.size());
    samples_.insert(samples_.end(), buffer_.begin() + std::ptrdiff_t(from), buffer_.begin() + std::ptrdiff_t(from + count));
  }

  // Moves the samples out, so it is called on std::move(sink).
  std::vector<std::int16_t> Samples() && { return std::move(samples_); }

 private:
  std::size_t limit_;
  std::size_t skip_ = 0;
  std::vector<std::int16_t> samples_;
  std::vector<std::int16_t> buffer_;
};

}  // namespace

std::optional<std::vector<std::int16_t>> ReadSound(const std::string& path, std::optional<double> startSeconds,
                                                    std::size_t maxSamples) {
  StreamDecoder decoder(path, AVMEDIA_TYPE_AUDIO);
  if (!decoder.Found()) return std::nullopt;
  const AVRational base = decoder.Stream()->time_base;

  SoundSink sink(maxSamples);
  std::unique_ptr<SwrContext, ResamplerFree> resampler;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  AVChannelLayout layout{};
  int format = -1, rate = 0;
  bool first = true;
  while (!sink.Full()) {
    AVFrame* frame = decoder.Next();
    if (!frame) break;
    if (first) {
      // Where the sound starts against the pictures.
      first = false;
      // With the first sound at 1.2 s and the pictures starting at 1.0 s, the offset is 0.2 s,
      // giving 4410 samples of silence; a negative offset skips instead. Offsets are capped at an
      // hour.
      if (startSeconds && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
        const double offset = double(frame->best_effort_timestamp) * av_q2d(base) - *startSeconds;
        const auto samples = std::size_t(std::llround(std::min(std::fabs(offset), 3600.0) * kSoundRate));
        if (offset > 0)
          sink.Silence(samples);
        else
          sink.Skip(samples);
      }
    }
    AVChannelLayout frameLayout{};
    // A layout with no stated order gets the default one for its channel count, so that it can be
    // compared and handed to the resampler.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&frameLayout, frame->ch_layout.nb_channels);
    else
      Check(av_channel_layout_copy(&frameLayout, &frame->ch_layout), "the sound's channels");
    // A new resampler when the stream's shape changes midway.
    if (!resampler || frame->format != format || frame->sample_rate != rate ||
        av_channel_layout_compare(&frameLayout, &layout) != 0) {
      // Flushes the old resampler, so the samples it still holds are not lost at the change.
      if (resampler) sink.Take(resampler.get(), nullptr);
      av_channel_layout_uninit(&layout);
      // layout takes over what frameLayout holds, after the old one is freed; the else branch
      // frees the copy that goes unused.
      layout = frameLayout;
      format = frame->format;
      rate = frame->sample_rate;
      SwrContext* context = nullptr;
      Check(swr_alloc_set_opts2(&context, &mono, AV_SAMPLE_FMT_S16, kSoundRate, &layout, AVSampleFormat(format),
                                rate, 0, nullptr),
            path + ": the sound cannot be converted");
      // The context is owned before swr_init, so a failing init still frees it.
      resampler.reset(context);
      Check(swr_init(context), path + ": the sound cannot be converted");
    } else {
      av_channel_layout_uninit(&frameLayout);
    }
    sink.Take(resampler.get(), frame);
  }
  // The last flush, unless the sink was already full.
  if (resampler && !sink.Full()) sink.Take(resampler.get(), nullptr);
  av_channel_layout_uninit(&layout);
  return std::move(sink).Samples();
}

}  // namespace orbuno::avitool
