// Writes inputs for `orbuno-avi make` with FFmpeg's encoders:
//   orbuno_make_inputs OUTDIR        sample.mp4 (one second, 320 x 180, with sound)
//   orbuno_make_inputs --hd FILE.mp4 ten seconds of 1080p with sound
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
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orbuno_make_inputs: %s\n", error.what());
    return 1;
  }
  std::fputs("usage: orbuno_make_inputs OUTDIR | --hd FILE.mp4\n", stderr);
  return 2;
}
