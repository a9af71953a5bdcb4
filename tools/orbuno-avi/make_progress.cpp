#include "make_progress.h"

#include <unistd.h>

#include "platform/console.h"

namespace orbuno::avitool {

Progress::Progress(int total, std::FILE* to)
    : to_(::isatty(::fileno(to)) ? to : nullptr), total_(total) {}

Progress::~Progress() {
  if (shown_) std::fputc('\n', to_);
}

void Progress::Show(int done) {
  if (!to_) return;
  // The total is what the input said; a clip may come out longer.
  if (total_ >= done)
    platform::Print(to_, "\rpicture %d of %d", done, total_);
  else
    platform::Print(to_, "\rpicture %d", done);
  shown_ = true;
}

}  // namespace orbuno::avitool
