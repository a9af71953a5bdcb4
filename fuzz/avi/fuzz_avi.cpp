// Any bytes as a clip: the stream headers, the demuxer and decoders behind
// the AVI services, frames at the positions the player asks for and the
// audio the sound reads; then the player itself over the clip (its checks,
// its frame arithmetic and a pass with its sound on the virtual clock).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "avi/dcAVI.h"
#include "avi/dcAVI_clip.h"
#include "platform/avi.h"
#include "platform/controls.h"
#include "platform/headless.h"
#include "platform/posix/avi_headers.h"
#include "platform/raster.h"

using namespace orbuno;
using namespace orbuno::platform;

namespace {

void ReadThroughServices(const std::string& path) {
  auto clip = DefaultAviServices().Open(path);
  if (!clip) return;
  if (auto video = clip->GetStream(kStreamTypeVideo)) {
    const AviStreamInfo info = video->Info();
    video->SampleToTime(info.length);
    ClipRefusal(info, video->ReadFormat());
    if (auto reader = video->GetFrameOpen()) {
      // Header numbers may be anything: positions are taken within the 32-bit range.
      const auto at = [](std::int64_t position) {
        return std::int32_t(std::clamp<std::int64_t>(position, INT32_MIN, INT32_MAX));
      };
      const std::int64_t start = info.start;
      // In order, then back to the start, into the middle and forward past
      // it: the reader decodes on, seeks back and skips ahead.
      const std::int64_t middle = start + info.length / 2;
      for (std::int32_t position : {info.start, at(start + 1), at(start + info.length - 1), info.start, at(middle),
                                    at(middle - 1), at(start + info.length - 1), -1}) {
        const auto frame = reader->GetFrame(position);
        const DibView dib{frame};
        if (!frame.empty()) (void)dib.Valid();
      }
    }
  }
  if (auto audio = clip->GetStream(kStreamTypeAudio)) {
    const AviStreamInfo info = audio->Info();
    audio->ReadFormat();
    std::vector<std::uint8_t> buffer(4096);
    std::int32_t bytes = 0, samples = 0;
    audio->Read(info.start, 1 << 20, buffer.data(), std::int32_t(buffer.size()), bytes, samples);
    audio->Read(std::int32_t(std::min<std::int64_t>(std::int64_t(info.start) + 100000, INT32_MAX)), 16,
                buffer.data(), std::int32_t(buffer.size()), bytes, samples);
    audio->Read(info.start, 16, buffer.data(), std::int32_t(buffer.size()), bytes, samples);
    audio->TimeToSample(1000);
  }
}

// A pass of the player as the ball plays it: from its first frame to one
// past its last, once, with its sound, on the virtual clock.
void PlayAPass(const std::string& path) {
  static const bool virtualClock = (headless::UseVirtualClock(), true);
  (void)virtualClock;
  Form form("TFuzzAviForm", BorderStyle::kNone, 400, 400);
  form.Show();
  {
    TDCAVIPlayer player(&form, "aviFuzz");
    player.SetTransparent(false);
    player.SetFileName(path);
    if (player.Opened()) {
      player.Play(std::uint16_t(player.StartFrame()), std::uint16_t(player.FrameCount()), 1);
      // A few periods: long enough for some frames, short for the fuzzer.
      headless::Advance(std::uint32_t(std::min(player.FramePeriod(), 1000) * 4 + 1));
      player.SetPosition(player.FrameCount() / 2);
      player.Stop();
    }
  }
  headless::Pump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  avi_headers::Headers headers;
  std::string why;
  avi_headers::Parse({data, size}, headers, why);

  // The services open files by name.
  static const std::string path = "/tmp/orbuno-fuzz-avi-" + std::to_string(::getpid()) + ".avi";
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }
  ReadThroughServices(path);
  PlayAPass(path);
  return 0;
}
