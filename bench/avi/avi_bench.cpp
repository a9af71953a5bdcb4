// Decoding and drawing one 400 x 400 frame of the shipped clip, as the
// player does on each tick: the frame reader, then the draw-DIB copy into
// a window's surface.
#include <benchmark/benchmark.h>

#include "platform/avi.h"
#include "platform/controls.h"
#include "platform/raster.h"

namespace {

using namespace orbuno::platform;

void DecodeAndDrawOneFrame(benchmark::State& state) {
  auto file = DefaultAviServices().Open(ORBUNO_CLIP);
  auto video = file->GetStream(kStreamTypeVideo);
  auto reader = video->GetFrameOpen();
  const int frames = video->Info().length;
  Form form("TBenchForm", BorderStyle::kNone, 400, 400);
  form.Show();
  WindowSurface surface(form);
  const NativeHandle drawDib = DrawDibOpen();
  int position = 0;
  for (auto _ : state) {
    const DibView dib{reader->GetFrame(position)};
    DrawDibDraw(drawDib, surface.Surface(), {0, 0, 400, 400}, dib, {0, 0, 400, 400});
    position = (position + 1) % frames;  // in order, as a pass goes
  }
  DrawDibClose(drawDib);
}
BENCHMARK(DecodeAndDrawOneFrame)->Unit(benchmark::kMillisecond);

}  // namespace
