// Tasks posted from any thread, run on the UI thread (used by the backends).
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace orbuno::platform {

class TaskQueue {
 public:
  // Adds a task from any thread, and tells the UI thread through `notify`.
  void Push(std::function<void()> task);
  // Runs every waiting task, each through RunHandler, on the UI thread.
  void RunAll();
  // What wakes the UI thread (run under the queue's lock); called at once
  // when tasks are already waiting. Null: nobody to wake, tasks wait.
  void SetNotify(std::function<void()> notify);

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  std::function<void()> notify_;
};

}  // namespace orbuno::platform
