// The backend's hidden window: it receives the timers' ticks and the posted
// tasks and owns the popup menus. It lives, with every window class this
// module registered, while something uses the backend.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/system.h"
#include "platform/task_queue.h"
#include "platform/text.h"
#include "platform/win32/objects_win32.h"
#include "platform/win32/win32.h"

#include <commctrl.h>

namespace orbuno::platform {

namespace win32 {

namespace {

constexpr UINT kRunTasks = WM_APP + 1;

struct Session {
  int users = 0;
  std::vector<std::u16string> classes;
  std::map<UINT_PTR, Timer*> timers;
  UINT_PTR nextTimerId = 1;
  HWND window = nullptr;
  TaskQueue tasks;  // from any thread; the window is told while it exists
};

Session& State() {
  static Session session;
  return session;
}

void FireTimer(UINT_PTR id) {
  const auto found = State().timers.find(id);
  if (found == State().timers.end()) return;
  found->second->Fire();
}

LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      FireTimer(wParam);
      return 0;
    case kRunTasks:
      State().tasks.RunAll();
      return 0;
    default:
      if (message == LiveObjectsMessage()) {  // another module of this process asks
        const ObjectCounts own = LiveObjects();
        auto& total = *reinterpret_cast<ObjectCounts*>(lParam);
        for (size_t i = 0; i < own.size(); ++i) total[i] += own[i];
        return 1;
      }
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// The common controls the forms are made of (list views, page controls,
// spin buttons, hints), registered before any form needs them rather than
// left to whatever loaded comctl32 first.
void RegisterCommonControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES;
  if (!InitCommonControlsEx(&controls))
    throw std::runtime_error("Cannot register the common controls: " + SystemErrorText(GetLastError()));
}

void CreateHiddenWindow() {
  RegisterCommonControls();
  const std::u16string name = kBackendWindowClass;
  RegisterWindowClass(name, HiddenWindowProc);
  HWND window = NewWindow(WS_EX_TOOLWINDOW, Wide(name), L"", WS_POPUP, 0, 0, 0, 0, nullptr);
  if (!window)
    throw std::runtime_error("Cannot create the backend's window: " + SystemErrorText(GetLastError()));
  Session& session = State();
  session.window = window;
  session.tasks.SetNotify([window] { PostMessageW(window, kRunTasks, 0, 0); });
}

void DestroyHiddenWindow() {
  Session& session = State();
  session.tasks.SetNotify(nullptr);
  DestroyCountedWindow(std::exchange(session.window, nullptr));
  for (const std::u16string& name : session.classes) UnregisterClassW(Wide(name), ModuleInstance());
  session.classes.clear();
}

class WindowTimer final : public TimerPeer {
 public:
  explicit WindowTimer(Timer& timer) : id_(State().nextTimerId++) { State().timers[id_] = &timer; }
  ~WindowTimer() override {
    Stop();
    State().timers.erase(id_);
  }
  void Start(std::uint32_t milliseconds) override { SetTimer(use_.Window(), id_, milliseconds, nullptr); }
  void Stop() override { KillTimer(use_.Window(), id_); }

 private:
  BackendUse use_;
  UINT_PTR id_;
};

}  // namespace

BackendUse::BackendUse() {
  if (State().users == 0) CreateHiddenWindow();
  ++State().users;
}

BackendUse::~BackendUse() {
  if (--State().users == 0) DestroyHiddenWindow();
}

HWND BackendUse::Window() const { return State().window; }

void RegisterWindowClass(const std::u16string& name, WNDPROC procedure) {
  std::vector<std::u16string>& classes = State().classes;
  if (std::find(classes.begin(), classes.end(), name) != classes.end()) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = ModuleInstance();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = Wide(name);
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Cannot register the window class " + ToAnsi(name) + ": " +
                             SystemErrorText(GetLastError()));
  classes.push_back(name);
}

}  // namespace win32

std::unique_ptr<TimerPeer> MakeTimerPeer(Timer& timer) { return std::make_unique<win32::WindowTimer>(timer); }

void PostTask(std::function<void()> task) {
  win32::State().tasks.Push(std::move(task));
}

bool RunMessageLoop(const std::function<bool()>& done, std::uint32_t timeoutMilliseconds) {
  const win32::BackendUse use;  // the window that delivers timers and tasks
  // Time since the start in the system's 32-bit milliseconds: the difference
  // stays right when the count wraps (every 49.7 days).
  const DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (!done() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(int(message.wParam));  // for the loop that owns the thread
        return done();
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMilliseconds) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMilliseconds - elapsed, QS_ALLINPUT);
  }
}

}  // namespace orbuno::platform
