// The steps that undo the files being written, for an interrupted tool.
// The handler reads them in any thread, so they change only under a lock
// taken with the signals blocked in the thread that takes it: a handler
// that waits for the lock waits for another thread, never for the one it
// interrupted.
#include "platform/files/interrupted.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/files/new_file_system.h"

namespace orbuno::platform::files {

namespace {

struct Step {
  const char* path;
  const char* restore;
  bool folder;
};

std::vector<Step> steps;  // constant-initialised: there before any static constructor
std::atomic_flag busy = ATOMIC_FLAG_INIT;

void Lock() {
  while (busy.test_and_set(std::memory_order_acquire)) {
  }
}
void Unlock() { busy.clear(std::memory_order_release); }

// Changes the steps; allocates, so never within the handler.
template <typename Change>
void Guarded(Change change) {
  const InterruptsHeld held;
  Lock();
  change();
  Unlock();
}

std::vector<Step>::iterator Find(const char* path) {
  return std::find_if(steps.begin(), steps.end(), [path](const Step& step) { return step.path == path; });
}

}  // namespace

void Remember(const char* path, const char* restore, bool folder) {
  Guarded([&] { steps.push_back({path, restore, folder}); });
}

bool MadeAndRemembered(const char* path, const std::function<bool()>& make) {
  bool made = false;
  Guarded([&] {
    made = make();
    if (made) steps.push_back({path, nullptr, false});
  });
  return made;
}

void Forget(const char* path) {
  Guarded([&] {
    if (const auto step = Find(path); step != steps.end()) steps.erase(step);
  });
}

void Undo(const char* path) {
  Guarded([&] {
    if (const auto step = Find(path); step != steps.end()) {
      RunStepAnyLength(step->path, step->restore, step->folder);
      steps.erase(step);
    }
  });
}

void UndoAll() {
  Lock();  // kept: nothing more is written
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) RunStep(step->path, step->restore, step->folder);
}

}  // namespace orbuno::platform::files
