// Inputs for `orbuno-avi make` as a user's own tools write them, made with
// FFmpeg's encoders and muxers: an MP4 video with sound, an animated GIF and
// a still PNG.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orbuno::testing {

using Rgb = std::array<std::uint8_t, 3>;
// The colour of pixel (x, y) of picture n.
using PictureFn = std::function<Rgb(int n, int x, int y)>;

inline constexpr int kToneHz = 440;
inline constexpr int kToneRate = 44100;

// A pixel's width to its height (0 unstated).
struct Ratio {
  int num = 0, den = 1;
};

struct VideoInput {
  int width = 0, height = 0, fps = 0, frames = 0;
  PictureFn picture;
  bool sound = false;  // a 440 Hz tone in stereo AAC at 44.1 kHz, as long as the video
  int crf = 12;        // libx264's quality: 12 near the input's colours, 23 its default
  int rotation = 0;    // degrees clockwise a player turns the pictures, as phones ask
  bool faststart = false;  // the index before the pictures, as files for the web are written
  Ratio streamAspect;      // the pixels' shape the video stream states
  Ratio containerAspect;   // and the one the MP4 file states
};

// A one-second 320 x 180 video at 20 pictures a second with sound. Its
// square middle (x 70 to 250) is grey, one step of kSampleStep lighter in
// each picture, with a white band along its top (y below 30); red bands
// fill the sides that a square cut drops.
inline constexpr int kSampleStep = 10;
int SampleGrey(int picture);
VideoInput SampleVideo();

// A ten-second 1920 x 1080 video at 30 pictures a second with sound, at
// libx264's default quality: a pattern that moves in every picture, as a
// decoder meets in real video.
VideoInput HdVideo();

// H.264 through libx264 (B-frames and all, as it comes by default; MPEG-4
// part 2 where this FFmpeg has no libx264). Throws std::runtime_error.
void WriteMp4(const std::string& path, const VideoInput& input);

// 10-bit HEVC through libx265 (4:2:0, its "ultrafast" preset, B-frames as it
// makes them) in MP4: soft gradients moving in every picture, turned by
// `rotation` degrees clockwise as players show it. Throws
// std::runtime_error, also when this FFmpeg has no libx265.
void WriteHevc10(const std::string& path, int width, int height, int fps, int frames, int rotation = 0);

// MPEG-4 part 2 (FFmpeg's mpeg4, no B-frames) with MP3 sound (libmp3lame)
// in AVI, as FFmpeg's command line writes a file named .avi by default.
// Throws std::runtime_error, also when this FFmpeg has no libmp3lame.
void WriteAvi(const std::string& path, const VideoInput& input);

// VP9 through libvpx with Opus sound (the tone at 48 kHz) in WebM.
void WriteWebm(const std::string& path, const VideoInput& input);

// AV1 through libaom with AAC sound in Matroska; false when this FFmpeg has
// no libaom.
bool WriteAv1Mkv(const std::string& path, const VideoInput& input);

// `frames` pictures of width x height at 25 a second that all differ (a
// pattern that moves), as `encoder` ("libx264", "libx265", "libvpx-vp9")
// writes them at its defaults for speed, in `format` ("mp4", "matroska",
// "webm"). Throws std::runtime_error, also when this FFmpeg lacks the
// encoder.
struct SmallVideo {
  const char* encoder;
  const char* format;
  int width = 160, height = 120, frames = 150;
  bool faststart = false;  // an MP4's index before the pictures
  int slices = 0;          // libx264's slices a picture, as phones' encoders cut them (0: its one)
};
void WriteSmallVideo(const std::string& path, const SmallVideo& video);

// An animated GIF of plain pictures, each shown for its centiseconds.
struct GifPicture {
  Rgb colour;
  int centiseconds;
};
void WriteGif(const std::string& path, int width, int height, const std::vector<GifPicture>& pictures);

// A two-second video with the tone (or, where this FFmpeg has no encoder
// for the codec, speech frames of its own making) in a sound codec as
// phones and cameras store it. `kind` names the file in the folder too.
struct SoundKind {
  const char* file;          // "amr-nb.3gp", ...
  const char* muxer;         // "3gp", "matroska", "avi", "mov"
  const char* videoEncoder;  // "h263", "mpeg4"
  const char* sound;         // the sound's encoder, or "amr_nb" / "amr_wb" (frames made here)
};
// AMR-NB and AMR-WB in 3GP (an old phone's), ALAC in Matroska, IMA and
// Microsoft ADPCM in AVI, μ-law in QuickTime, A-law in AVI.
extern const std::vector<SoundKind> kSoundKinds;
// Windows Media Audio in AVI, which the maker reads on neither system.
extern const SoundKind kUnreadSoundKind;
void WriteSoundKind(const std::string& folder, const SoundKind& kind);

// A still PNG picture (picture 0 of `picture`), of 8 bits a colour or 16.
void WritePng(const std::string& path, int width, int height, const PictureFn& picture, bool sixteenBits = false);

}  // namespace orbuno::testing
