// The pictures of a clip being made: the input's video on the clip's own
// timeline, each picture scaled to cover the clip's square and cropped to
// its centre, and turned as the video asks to be shown (phones store
// upright video on its side with a rotation to apply).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "make_ffmpeg.h"

struct SwsContext;

namespace orbuno::avitool {

inline constexpr int kClipSide = 400;

class ClipPictures {
 public:
  // `fps` pictures a second; `frames` pictures when given, else as many as
  // the input lasts (at least one), never more than `maxFrames`. Throws
  // MakeError when the input cannot be read or has no video.
  ClipPictures(const std::string& path, int fps, std::optional<int> frames, int maxFrames);
  ~ClipPictures();

  // The next picture: kClipSide x kClipSide RGB, 3 bytes a pixel, rows top
  // down. False after the last.
  bool Next(std::vector<std::uint8_t>& rgb);

  int InputWidth() const { return decoder_.Codec()->width; }
  int InputHeight() const { return decoder_.Codec()->height; }
  // Where the input's first picture lies on the file's clock, in seconds:
  // the start of the clip.
  double StartSeconds() const;
  // How many pictures the clip will have, as far as the input tells (0
  // when it does not).
  int ExpectedFrames() const;
  // How many of the input's pictures cannot be decoded, and why (see
  // StreamDecoder::Loss()), once the clip has its pictures.
  std::string Loss() { return decoder_.Loss(); }

 private:
  // Decodes the next input picture and converts it into pending_ at once
  // (its time in pendingTime_); false at the end of the input.
  bool ReadPending();
  void Convert(AVFrame* frame, std::vector<std::uint8_t>& rgb);

  std::string path_;
  StreamDecoder decoder_;
  int fps_;
  std::optional<int> frames_;
  int maxFrames_;
  int index_ = 0;  // of the next clip picture

  // The input picture showing now, and the one after it, as clip pictures.
  std::vector<std::uint8_t> current_, pending_;
  bool haveCurrent_ = false;
  bool havePending_ = false;
  std::int64_t pendingTime_ = 0;  // microseconds from the first picture
  std::int64_t endTime_ = 0;      // where the input's last picture ends
  std::optional<std::int64_t> firstStamp_, lastStamp_;  // in the stream's time base
  std::int64_t lastGap_ = 0;

  FramePtr square_ = NewFrame();  // the part of a picture the clip shows
  SwsContext* scaler_ = nullptr;
  int turns_ = 0;  // quarter turns clockwise that show the picture upright
  std::vector<std::uint8_t> unturned_;
};

}  // namespace orbuno::avitool
