// Videos with their sound in the codecs phones and cameras store it in.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "make_inputs.h"
#include "make_output.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace orbuno::testing {

const std::vector<SoundKind> kSoundKinds{
    {"amr-nb.3gp", "3gp", "h263", "amr_nb"},
    {"amr-wb.3gp", "3gp", "h263", "amr_wb"},
    {"alac.mkv", "matroska", "mpeg4", "alac"},
    {"ima-adpcm.avi", "avi", "mpeg4", "adpcm_ima_wav"},
    {"ms-adpcm.avi", "avi", "mpeg4", "adpcm_ms"},
    {"mulaw.mov", "mov", "mpeg4", "pcm_mulaw"},
    {"alaw.avi", "avi", "mpeg4", "pcm_alaw"},
};
const SoundKind kUnreadSoundKind{"wma.avi", "avi", "mpeg4", "wmav2"};

namespace {

constexpr int kWidth = 176, kHeight = 144, kFps = 15, kFrames = 30;  // QCIF, as H.263 takes it

// AMR speech frames of the highest mode, their bits from a fixed sequence:
// any bits are a frame the decoder takes. One frame is 20 ms.
struct AmrMode {
  AVCodecID codec;
  int rate;
  std::uint8_t header;  // frame type and "quality good"
  int bytes;            // with the header
};
constexpr AmrMode kAmrModes[] = {
    {AV_CODEC_ID_AMR_NB, 8000, 7 << 3 | 4, 32},    // 12.2 kbit/s
    {AV_CODEC_ID_AMR_WB, 16000, 8 << 3 | 4, 61},  // 23.85 kbit/s
};

// The sound of a file being written, up to a sample at a time: the tone
// through an encoder (two channels at 44.1 kHz in the encoder's first
// sample format), or AMR frames.
class Sound {
 public:
  Sound(Output& out, const std::string& name) : out_(out) {
    for (const AmrMode& mode : kAmrModes)
      if (name == avcodec_get_name(mode.codec)) amr_ = &mode;
    if (amr_) {
      stream_ = out.AddStream([&](AVCodecParameters* p) {
        p->codec_type = AVMEDIA_TYPE_AUDIO;
        p->codec_id = amr_->codec;
        p->sample_rate = amr_->rate;
        av_channel_layout_default(&p->ch_layout, 1);
        p->frame_size = amr_->rate / 50;
      });
      stream_->time_base = {1, amr_->rate};
      return;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) throw std::runtime_error("no encoder " + name);
    out.Add(encoder_, name.c_str(), [&](AVCodecContext* c) {
      c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
      c->sample_rate = kToneRate;
      av_channel_layout_default(&c->ch_layout, 2);
      c->time_base = {1, kToneRate};
    });
  }

  int Rate() const { return amr_ ? amr_->rate : kToneRate; }

  // The sound up to sample `total`.
  void Until(std::int64_t total) {
    if (amr_) {
      const int samples = amr_->rate / 50;
      std::vector<std::uint8_t> frame(std::size_t(amr_->bytes));
      for (; written_ + samples <= total; written_ += samples) {
        frame[0] = amr_->header;
        for (std::size_t i = 1; i < frame.size(); ++i) frame[i] = std::uint8_t((bits_ = bits_ * 1664525u + 1013904223u) >> 24);
        out_.Write(stream_, frame.data(), amr_->bytes, written_, samples);
      }
      return;
    }
    // Whole frames of the encoder's size, but the last.
    const int size = encoder_.context->frame_size > 0 ? encoder_.context->frame_size : 1024;
    if (!last_) total -= (total - written_) % size;
    while (written_ < total) {
      frame_->format = encoder_.context->sample_fmt;
      frame_->sample_rate = encoder_.context->sample_rate;
      Check(av_channel_layout_copy(&frame_->ch_layout, &encoder_.context->ch_layout), "a sound layout");
      frame_->nb_samples = int(std::min<std::int64_t>(size, total - written_));
      Check(av_frame_get_buffer(frame_.get(), 0), "a sound buffer");
      FillTone(frame_.get(), written_);
      frame_->pts = written_;
      written_ += frame_->nb_samples;
      out_.Send(encoder_, frame_.get());
      av_frame_unref(frame_.get());
    }
  }

  // The rest of the sound, to sample `total`, and the end.
  void Finish(std::int64_t total) {
    last_ = true;
    Until(total);
    if (!amr_) out_.Send(encoder_, nullptr);
  }

 private:
  Output& out_;
  const AmrMode* amr_ = nullptr;
  AVStream* stream_ = nullptr;
  Encoder encoder_;
  FramePtr frame_{av_frame_alloc()};
  std::int64_t written_ = 0;
  std::uint32_t bits_ = 12345;
  bool last_ = false;
};

}  // namespace

void WriteSoundKind(const std::string& folder, const SoundKind& kind) {
  Output out(folder + "/" + kind.file, kind.muxer);
  Encoder video;
  out.Add(video, kind.videoEncoder, [](AVCodecContext* c) {
    c->width = kWidth;
    c->height = kHeight;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = {1, kFps};
    c->framerate = {kFps, 1};
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * 2;
  });
  Sound sound(out, kind.sound);
  out.Start();
  FramePtr picture = NewPicture(AV_PIX_FMT_YUV420P, kWidth, kHeight);
  for (int n = 0; n < kFrames; ++n) {
    Check(av_frame_make_writable(picture.get()), "a picture");
    for (int plane = 0; plane < 3; ++plane) {
      const int w = plane ? kWidth / 2 : kWidth, h = plane ? kHeight / 2 : kHeight;
      for (int y = 0; y < h; ++y)
        std::memset(picture->data[plane] + std::ptrdiff_t(y) * picture->linesize[plane],
                    plane ? 128 : 30 + 6 * n + y * 64 / h, std::size_t(w));
    }
    picture->pts = n;
    out.Send(video, picture.get());
    sound.Until(std::int64_t(n + 1) * sound.Rate() / kFps);
  }
  out.Send(video, nullptr);
  sound.Finish(std::int64_t(kFrames) * sound.Rate() / kFps);
  out.Finish();
}

}  // namespace orbuno::testing
