// Writes inputs for `orbuno-avi make` with FFmpeg's encoders:
//   orbuno_make_inputs OUTDIR        sample.mp4 (one second, 320 x 180, with sound)
//   orbuno_make_inputs --hd FILE.mp4 ten seconds of 1080p with sound
//   orbuno_make_inputs --kinds OUTDIR one input of each kind the Windows maker
//                                     is compared on (h264-aac.mp4,
//                                     hevc10-rotated.mp4, vp9-opus.webm,
//                                     av1-aac.mkv, animated.gif, still.png)
//   orbuno_make_inputs --sounds OUTDIR a short video with each sound codec of
//                                     phones and cameras (amr-nb.3gp, ...),
//                                     and wma.avi, whose sound the maker
//                                     does not read
#include <cstdio>
#include <exception>
#include <string>

#include "make_inputs.h"

int main(int argc, char** argv) {
  using namespace orbuno::testing;
  try {
    if (argc == 2 && argv[1][0] != '-') {
      WriteMp4(std::string(argv[1]) + "/sample.mp4", SampleVideo());
      return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--hd") {
      WriteMp4(argv[2], HdVideo());
      return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--kinds") {
      const std::string folder = argv[2];
      WriteMp4(folder + "/h264-aac.mp4", SampleVideo());
      WriteHevc10(folder + "/hevc10-rotated.mp4", 320, 240, 24, 30, 90);
      WriteWebm(folder + "/vp9-opus.webm", SampleVideo());
      if (!WriteAv1Mkv(folder + "/av1-aac.mkv", SampleVideo()))
        std::fputs("orbuno_make_inputs: this FFmpeg has no AV1 encoder (libaom): no av1-aac.mkv\n", stderr);
      WriteGif(folder + "/animated.gif", 120, 90, {{{200, 40, 40}, 10}, {{40, 200, 40}, 20}, {{40, 40, 200}, 30}});
      WritePng(folder + "/still.png", 300, 200, [](int, int x, int y) -> Rgb {
        return {std::uint8_t(x * 255 / 299), std::uint8_t(y * 255 / 199), std::uint8_t((x + y) % 256)};
      });
      return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--sounds") {
      for (const SoundKind& kind : kSoundKinds) WriteSoundKind(argv[2], kind);
      WriteSoundKind(argv[2], kUnreadSoundKind);
      return 0;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orbuno_make_inputs: %s\n", error.what());
    return 1;
  }
  std::fputs("usage: orbuno_make_inputs OUTDIR | --hd FILE.mp4 | --kinds OUTDIR | --sounds OUTDIR\n", stderr);
  return 2;
}
