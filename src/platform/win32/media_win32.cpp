// Wave output with window-message notices, and the multimedia timer.

#include <map>
#include <set>

#include "platform/media.h"
#include "platform/system.h"
#include "platform/win32/win32.h"
#include "platform/win32/objects_win32.h"

#include <mmsystem.h>

namespace orbuno::platform {

// WaveHeader is handed to the system as a WAVEHDR through reinterpret_cast, so its size and field
// offsets must match; these checks stop the build if they do not.
static_assert(sizeof(WaveHeader) == sizeof(WAVEHDR), "WaveHeader has the system's layout");
static_assert(offsetof(WaveHeader, flags) == offsetof(WAVEHDR, dwFlags));
static_assert(offsetof(WaveHeader, user) == offsetof(WAVEHDR, dwUser));

namespace {

using win32::Wide;

class Win32WaveOut;

// The open devices by handle; their notices come to one hidden window.
std::map<HWAVEOUT, Win32WaveOut*>& Devices() {
  // Lets NoticeProc route MM_WOM_DONE, which names only the device handle, to the object that owns
  // it.
  static std::map<HWAVEOUT, Win32WaveOut*> devices;
  return devices;
}

LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class Win32WaveOut final : public WaveOut {
 public:
  // Each instance makes its own message-only window (parent HWND_MESSAGE, never shown) to receive
  // its device's notices.
  Win32WaveOut(WaveDone done) : done_(std::move(done)) {
    const std::u16string name = u"OrbunoWaveNotices";
    win32::RegisterWindowClass(name, NoticeProc);
    window_ = win32::NewWindow(0, Wide(name), L"", 0, 0, 0, 0, 0, HWND_MESSAGE);
  }

  // Needs at least a PCMWAVEFORMAT; a shorter block is padded with zeros to WAVEFORMATEX size, so
  // a 16-byte PCM format reads a cbSize of 0.
  bool Open(std::span<const std::uint8_t> format) {
    if (!window_ || format.size() < sizeof(PCMWAVEFORMAT)) return false;
    // The format with room for its extra bytes, zero-filled.
    std::vector<std::uint8_t> block(std::max(format.size(), sizeof(WAVEFORMATEX)), 0);
    std::copy(format.begin(), format.end(), block.begin());
    // CALLBACK_WINDOW makes the device post MM_WOM_DONE to window_ when a buffer finishes.
    if (waveOutOpen(&device_, WAVE_MAPPER, reinterpret_cast<const WAVEFORMATEX*>(block.data()),
                    reinterpret_cast<DWORD_PTR>(window_), 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
      device_ = nullptr;
      return false;
    }
    Devices()[device_] = this;
    return true;
  }

  // Reset comes before close so that every queued buffer is reported done; the map entry goes with
  // the device.
  ~Win32WaveOut() override {
    if (device_) {
      Reset();
      waveOutClose(device_);
      Devices().erase(device_);
    }
    win32::DestroyCountedWindow(window_);
  }

  bool Prepare(WaveHeader& header) override {
    return waveOutPrepareHeader(device_, Native(header), sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
  }
  bool Unprepare(WaveHeader& header) override {
    return waveOutUnprepareHeader(device_, Native(header), sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
  }
  bool Write(WaveHeader& header) override {
    if (waveOutWrite(device_, Native(header), sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return false;
    // Only buffers accepted by waveOutWrite are tracked as queued.
    queued_.insert(&header);
    return true;
  }
  void Pause() override { waveOutPause(device_); }
  void Restart() override { waveOutRestart(device_); }
  void Reset() override {
    waveOutReset(device_);
    // Every queued buffer is done now; their notices come as tasks, so that
    // none is lost when the device closes before the system's arrive.
    for (WaveHeader* header : queued_) PostTask([done = done_, header] { done(header); });
    queued_.clear();
  }

  // Called from NoticeProc; the erase means each header is reported once, whichever of Reset and
  // the system's notice comes first.
  void Notice(WAVEHDR* native) {
    auto* header = reinterpret_cast<WaveHeader*>(native);
    if (queued_.erase(header) == 0) return;  // told already
    done_(header);
  }

 private:
  static WAVEHDR* Native(WaveHeader& header) { return reinterpret_cast<WAVEHDR*>(&header); }

  WaveDone done_;
  HWND window_ = nullptr;
  HWAVEOUT device_ = nullptr;
  // Headers written and not yet reported done.
  std::set<WaveHeader*> queued_;
  win32::BackendUse use_;
};

// Notices for devices no longer in the map are dropped.
LRESULT CALLBACK NoticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == MM_WOM_DONE) {
    auto found = Devices().find(reinterpret_cast<HWAVEOUT>(wParam));
    if (found != Devices().end()) {
      Win32WaveOut* device = found->second;
      RunHandler([&] { device->Notice(reinterpret_cast<WAVEHDR*>(lParam)); });
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// user points to the std::function owned by Callbacks(); this runs on the multimedia timer's own
// thread.
void CALLBACK TimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  (*reinterpret_cast<std::function<void()>*>(user))();
}

// Owns each timer's callback by id; the unique_ptr keeps the function's address fixed while the
// system holds it.
std::map<UINT, std::unique_ptr<std::function<void()>>>& Callbacks() {
  static std::map<UINT, std::unique_ptr<std::function<void()>>> callbacks;
  return callbacks;
}

}  // namespace

// A null sound name stops whatever sndPlaySoundW is playing.
void StopSimpleSound() { sndPlaySoundW(nullptr, 0); }

std::unique_ptr<WaveOut> OpenWaveOut(std::span<const std::uint8_t> format, WaveDone done) {
  auto device = std::make_unique<Win32WaveOut>(std::move(done));
  // On failure the object is destroyed here; with no device_ its destructor only destroys the
  // window.
  if (!device->Open(format)) return nullptr;
  return device;
}

std::uint32_t TimeSetEvent(std::uint32_t period, std::function<void()> callback) {
  // A zero period or an empty callback returns 0, the same value as a failed timer.
  if (period == 0 || !callback) return 0;
  auto held = std::make_unique<std::function<void()>>(std::move(callback));
  const UINT id = timeSetEvent(period, 0, TimerProc, reinterpret_cast<DWORD_PTR>(held.get()),
                               TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
  if (id == 0) return 0;
  // The callback is kept only once timeSetEvent has returned an id.
  Callbacks()[id] = std::move(held);
  return id;
}

void TimeKillEvent(std::uint32_t id) {
  auto found = Callbacks().find(id);
  if (found == Callbacks().end()) return;
  timeKillEvent(id);  // synchronous: no callback runs after it
  // Erased only after the kill, so the function outlives any callback still running.
  Callbacks().erase(found);
}

}  // namespace orbuno::platform
