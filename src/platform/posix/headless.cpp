// The headless window system: windows are in-memory objects, timers and
// posted tasks run on a clock (virtual for tests, real for the host), and the
// automation API stands in for the user.
#include "platform/headless.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/task_queue.h"
#include "platform/text.h"

namespace orbuno::platform {

namespace {

// One running timer. due is the absolute time of its next firing, on the clock that Now returns,
// and interval is added to it after each firing.
struct TimerEntry {
  Timer* timer;
  std::uint32_t interval;
  std::uint64_t due;
  std::uint64_t order;  // ties fire in the order the timers were started
};

// All state of the headless window system, one instance for the process, reached through System().
// Handle, icon and atom numbers come from counters that only grow.
struct WindowSystem {
  NativeHandle nextHandle = 0x1000;
  std::map<NativeHandle, Control*> controls;
  Form* active = nullptr;
  Control* focused = nullptr;

  // The virtual clock starts at 0 and moves only when the loop, a timer firing or Advance moves
  // it. The real clock is steady_clock in milliseconds.
  bool virtualClock = true;
  std::uint64_t virtualNow = 0;
  std::uint64_t timerOrder = 0;
  std::vector<TimerEntry> timers;
  TaskQueue posted;  // tasks may be posted from other threads
  // A post wakes the real-clock loop at once (from any thread).
  std::mutex wakeMutex;
  std::condition_variable wake;
  bool woken = false;

  std::vector<headless::MessageBoxRecord> boxes;
  std::deque<int> boxAnswers;
  bool echoBoxes = true;

  std::optional<PopupMenu> menu;  // a copy: the owner may go while it is open
  Point menuPoint;
  Point cursor;
  std::vector<std::u16string> shellOpened;
  // Names are stored upper-cased, so atoms match without regard to case. The count goes up with
  // each AddAtom and down with each DeleteAtom of that atom.
  std::map<std::u16string, std::pair<std::uint16_t, int>> atoms;  // name -> atom, count
  std::uint16_t nextAtom = 0xC000;
  std::vector<headless::HotKeyRecord> hotKeys;
  NativeHandle nextIcon = 0x7000;

  WindowSystem() {
    // The queue calls this on each push. Setting woken under the mutex before notifying means a
    // post made just before the loop waits is not lost, because the wait checks woken first.
    posted.SetNotify([this] {
      {
        std::lock_guard lock(wakeMutex);
        woken = true;
      }
      wake.notify_one();
    });
  }

  std::uint64_t Now() const {
    if (virtualClock) return virtualNow;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

WindowSystem& System() {
  static WindowSystem system;
  return system;
}

class HeadlessPeer : public ControlPeer {
 public:
  // Handles step by 4 from 0x1000, so the first control gets 0x1004, and they are never reused.
  // Each control registers itself so that automation can find it by handle.
  explicit HeadlessPeer(Control& control) : control_(control), handle_(System().nextHandle += 4) {
    System().controls[handle_] = &control_;
  }
  // Removing a control also clears focus, the active form and its hot keys, so no pointer or
  // handle to a destroyed control stays behind.
  ~HeadlessPeer() override {
    WindowSystem& system = System();
    system.controls.erase(handle_);
    if (system.focused == &control_) system.focused = nullptr;
    if (system.active == &control_) system.active = nullptr;
    std::erase_if(system.hotKeys, [this](const auto& key) { return key.window == handle_; });
  }
  NativeHandle Handle() const override { return handle_; }

  // Focus goes to the control last told it has it. Only a visible form becomes active, and hiding
  // the active form leaves no form active.
  void Reflect(Property what) override {
    WindowSystem& system = System();
    switch (what) {
      case Property::kFocus:
        system.focused = &control_;
        break;
      case Property::kActive:
        if (control_.Kind() == ControlKind::kForm && control_.Visible())
          system.active = static_cast<Form*>(&control_);
        break;
      case Property::kVisible:
        if (!control_.Visible() && system.active == &control_) system.active = nullptr;
        break;
      default:
        break;
    }
  }

 private:
  Control& control_;
  NativeHandle handle_;
};

class HeadlessTimer : public TimerPeer {
 public:
  explicit HeadlessTimer(Timer& timer) : timer_(timer) {}
  ~HeadlessTimer() override { Stop(); }
  // Restarting drops the old entry first, so a timer is never listed twice. The first firing comes
  // one interval from now.
  void Start(std::uint32_t milliseconds) override {
    Stop();
    WindowSystem& system = System();
    system.timers.push_back({&timer_, milliseconds, system.Now() + milliseconds, system.timerOrder++});
  }
  void Stop() override {
    std::erase_if(System().timers, [this](const TimerEntry& entry) { return entry.timer == &timer_; });
  }

 private:
  Timer& timer_;
};

void RunPostedTasks() { System().posted.RunAll(); }

// Fires the earliest timer due by `limit`; false when none is.
bool FireNextTimer(std::uint64_t limit) {
  WindowSystem& system = System();
  // The earliest due time wins. On a tie the lower order wins, meaning the timer started or last
  // fired earlier.
  auto next = std::min_element(system.timers.begin(), system.timers.end(), [](auto& a, auto& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  if (next == system.timers.end() || next->due > limit) return false;
  Timer* timer = next->timer;
  // The virtual clock moves forward to the due time and never back: a timer overdue at 50 fired
  // while the clock reads 100 leaves it at 100.
  if (system.virtualClock) system.virtualNow = std::max(system.virtualNow, next->due);
  // The timer is rescheduled from its due time, not from now, so ticks do not drift, and a timer
  // that has fallen behind fires again and again to catch up. The entry is updated before Fire,
  // because Fire may change the timer list and invalidate next.
  next->due += next->interval;
  next->order = system.timerOrder++;
  timer->Fire();  // may stop, restart or destroy the timer
  return true;
}

// The earliest due time over all timers, or nothing when no timer is running.
std::optional<std::uint64_t> NextDue() {
  WindowSystem& system = System();
  std::optional<std::uint64_t> due;
  for (const TimerEntry& entry : system.timers)
    if (!due || entry.due < *due) due = entry.due;
  return due;
}

}  // namespace

// --- backend ------------------------------------------------------------------

std::unique_ptr<ControlPeer> MakeControlPeer(Control& control) {
  return std::make_unique<HeadlessPeer>(control);
}

std::unique_ptr<TimerPeer> MakeTimerPeer(Timer& timer) { return std::make_unique<HeadlessTimer>(timer); }

void ShowPopupMenu(PopupMenu& menu, Point screen) {
  // One menu is open at a time; showing another replaces it.
  System().menu = menu;
  System().menuPoint = screen;
}

NativeHandle LoadIconFromFile(const std::string& path) {
  const std::string bytes = ReadFileBytes(FromUtf8(path));
  // An icon file starts with reserved 0, type 1 and a non-zero image count.
  const bool isIcon = bytes.size() >= 6 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 &&
                      bytes[3] == 0 && (bytes[4] != 0 || bytes[5] != 0);
  if (!isIcon) throw IoError(u"\"" + FromUtf8(path) + u"\" is not a valid icon file");
  // Icon handles are counted from 0x7004 in steps of 4. Nothing is loaded, and destroying a handle
  // does nothing.
  return System().nextIcon += 4;
}

void DestroyIconHandle(NativeHandle) {}

// A fixed work area of 1024 by 768.
Rect ScreenWorkArea() { return {0, 0, 1024, 768}; }

// --- system -------------------------------------------------------------------

int ShowMessageBox(NativeHandle owner, std::u16string_view text, std::u16string_view caption,
                   unsigned flags) {
  WindowSystem& system = System();
  // Every box is recorded and, unless echoing is off, printed to stderr as the caption in brackets
  // followed by the text.
  system.boxes.push_back({owner, std::u16string(text), std::u16string(caption), flags});
  if (system.echoBoxes)
    std::fprintf(stderr, "[%s] %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
  if (!system.boxAnswers.empty()) {
    const int answer = system.boxAnswers.front();
    system.boxAnswers.pop_front();
    return answer;
  }
  // With no queued answer, a yes/no box answers yes and any other box answers OK. The button set
  // is read from the low four bits of flags.
  return (flags & 0xF) == kMbYesNo ? kIdYes : kIdOk;
}

std::uint16_t AddAtom(std::u16string_view name) {
  WindowSystem& system = System();
  // try_emplace takes a new number only for a name not seen before. Adding the same name again, in
  // any case, returns the same atom and raises its count.
  auto [entry, added] = system.atoms.try_emplace(ToUpper(name), system.nextAtom, 0);
  if (added) ++system.nextAtom;
  ++entry->second.second;
  return entry->second.first;
}

// The atom is removed once its count reaches zero; an unknown atom is ignored.
void DeleteAtom(std::uint16_t atom) {
  auto& atoms = System().atoms;
  for (auto it = atoms.begin(); it != atoms.end(); ++it) {
    if (it->second.first == atom) {
      if (--it->second.second == 0) atoms.erase(it);
      return;
    }
  }
}

bool RegisterHotKey(NativeHandle window, int id, unsigned modifiers, unsigned virtualKey) {
  WindowSystem& system = System();
  // A key combination can be registered only once across all windows, and a window's id only once.
  // Either clash, or an unknown window, refuses the registration.
  const bool taken = std::any_of(system.hotKeys.begin(), system.hotKeys.end(), [&](auto& key) {
    return (key.modifiers == modifiers && key.virtualKey == virtualKey) ||
           (key.window == window && key.id == id);
  });
  if (taken || !system.controls.contains(window)) return false;
  system.hotKeys.push_back({window, id, modifiers, virtualKey});
  return true;
}

void UnregisterHotKey(NativeHandle window, int id) {
  std::erase_if(System().hotKeys, [&](auto& key) { return key.window == window && key.id == id; });
}

Point CursorPos() { return System().cursor; }

void ShellOpen(std::u16string_view path) { System().shellOpened.emplace_back(path); }

void PostTask(std::function<void()> task) {
  System().posted.Push(std::move(task));
}

// Each turn runs the posted tasks, then every timer due by now with the posted tasks after each
// one, then asks done. It returns true as soon as done holds, and false once the timeout has
// passed.
bool RunMessageLoop(const std::function<bool()>& done, std::uint32_t timeoutMilliseconds) {
  WindowSystem& system = System();
  const std::uint64_t deadline = system.Now() + timeoutMilliseconds;
  for (;;) {
    RunPostedTasks();
    while (FireNextTimer(system.Now())) RunPostedTasks();
    if (done()) return true;
    const std::uint64_t now = system.Now();
    if (now >= deadline) return false;
    std::uint64_t until = deadline;
    // The loop waits until the earlier of the deadline and the next timer. An overdue timer clamps
    // the wait to now, so it never waits for a past time.
    if (auto due = NextDue()) until = std::min(until, std::max(*due, now));
    if (system.virtualClock) {
      // The virtual clock steps at most 10 ms a turn, so done is checked often. For example, at
      // now 0 with the next timer at 35 and the deadline at 1000, the clock goes 10, 20, 30, 35.
      system.virtualNow = std::min<std::uint64_t>(until, now + 10);
    } else {
      // Sleeps until the next timer is due or a task is posted, whichever
      // comes first: ticks are on time and an idle loop costs nothing.
      using namespace std::chrono;
      std::unique_lock lock(system.wakeMutex);
      // until is in milliseconds since the steady clock's epoch, the same scale Now uses.
      system.wake.wait_until(lock, steady_clock::time_point(milliseconds(until)), [&] { return system.woken; });
      // woken is reset while the lock is held, so the next post wakes the loop again.
      system.woken = false;
    }
  }
}

// --- automation -----------------------------------------------------------------

namespace headless {

void UseVirtualClock() { System().virtualClock = true; }

void UseRealClock() { System().virtualClock = false; }

bool UsesVirtualClock() { return System().virtualClock; }

std::uint64_t NowMilliseconds() { return System().Now(); }

// Runs whatever is ready now without moving the clock.
void Pump() {
  RunPostedTasks();
  while (FireNextTimer(System().Now())) RunPostedTasks();
}

// Fires every timer due up to the target, in time order, then sets the virtual clock to the
// target. On the real clock it does not wait: timers due within the span fire at once.
void Advance(std::uint32_t milliseconds) {
  WindowSystem& system = System();
  const std::uint64_t target = system.Now() + milliseconds;
  RunPostedTasks();
  while (FireNextTimer(target)) RunPostedTasks();
  if (system.virtualClock) system.virtualNow = target;
}

// Forms come in handle order, which is creation order because handles only grow.
std::vector<Form*> Forms() {
  std::vector<Form*> forms;
  for (auto& [handle, control] : System().controls)
    if (control->Kind() == ControlKind::kForm) forms.push_back(static_cast<Form*>(control));
  return forms;
}

Form* FindForm(std::string_view className) {
  for (Form* form : Forms())
    if (form->Name() == className) return form;
  return nullptr;
}

Control* FindControl(std::string_view formClass, std::string_view controlName) {
  Form* form = FindForm(formClass);
  return form ? form->FindChild(controlName) : nullptr;
}

Form* ActiveForm() { return System().active; }
Control* FocusedControl() { return System().focused; }

void ResetWindows() {
  System().active = nullptr;
  System().focused = nullptr;
}

void TypeText(Control& control, std::u16string text) { control.UserSetText(std::move(text)); }

void Click(Control& control) { control.UserClick(); }

void PressEnter(Control& control) {
  // A memo that wants returns gets CR LF added to its text. Any other control passes Enter to its
  // top-level parent, if that parent is a form.
  if (control.Kind() == ControlKind::kMemo && static_cast<Edit&>(control).WantReturns()) {
    control.UserSetText(control.Text() + u"\r\n");
    return;
  }
  Control* top = &control;
  while (top->Parent()) top = top->Parent();
  if (top->Kind() == ControlKind::kForm) static_cast<Form*>(top)->UserPressEnter();
}

// Handles the first registration with this combination; RegisterHotKey allows no second one. It
// returns true even when the window is not a form and nothing fires.
bool PressHotKey(unsigned modifiers, unsigned virtualKey) {
  WindowSystem& system = System();
  for (const HotKeyRecord& key : system.hotKeys) {
    if (key.modifiers != modifiers || key.virtualKey != virtualKey) continue;
    Control* window = system.controls.at(key.window);
    if (window->Kind() == ControlKind::kForm) static_cast<Form*>(window)->UserHotKey(key.id);
    return true;
  }
  return false;
}

void SetCursorPos(Point screen) { System().cursor = screen; }

const std::vector<MessageBoxRecord>& MessageBoxes() { return System().boxes; }

void ClearMessageBoxes() {
  System().boxes.clear();
  System().boxAnswers.clear();
}

void QueueMessageBoxAnswer(int answer) { System().boxAnswers.push_back(answer); }

void SetEchoMessageBoxes(bool echo) { System().echoBoxes = echo; }

const PopupMenu* OpenMenu() { return System().menu ? &*System().menu : nullptr; }
Point OpenMenuPoint() { return System().menuPoint; }

void ChooseMenuItem(int index) {
  // Moving out of an optional leaves it engaged, so the slot is also reset, and that happens
  // before Choose. A handler that opens another menu therefore keeps it open.
  std::optional<PopupMenu> menu = std::move(System().menu);
  System().menu.reset();
  if (menu) menu->Choose(index);
}

void CloseMenu() { System().menu.reset(); }

const std::vector<std::u16string>& ShellOpened() { return System().shellOpened; }
void ClearShellOpened() { System().shellOpened.clear(); }

std::vector<HotKeyRecord> HotKeys() { return System().hotKeys; }

// Counts the distinct names held, not how many times each was added.
int AtomCount() { return int(System().atoms.size()); }

}  // namespace headless

}  // namespace orbuno::platform
