/*
 * Hands tasks from any thread to the UI thread. Push appends under the mutex and wakes the UI
 * thread through notify_. RunAll takes one task at a time off the front.
 */
#include "platform/task_queue.h"

#include "platform/system.h"

namespace orbuno::platform {

void TaskQueue::Push(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  if (notify_) notify_();
}

void TaskQueue::RunAll() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // The task runs outside the lock, so it may Push again without deadlocking on the
    // non-recursive mutex.
    RunHandler(task);
  }
}

void TaskQueue::SetNotify(std::function<void()> notify) {
  std::lock_guard lock(mutex_);
  notify_ = std::move(notify);
  if (notify_ && !tasks_.empty()) notify_();
}

}  // namespace orbuno::platform
