// Wave output and the periodic multimedia timer.
//
// Wave output plays buffers of a stream's own format on the default device;
// the device tells of each written buffer when it has played it, on the UI
// thread (a window message on Windows, a posted task headless).
//
// The multimedia timer calls back on a thread of its own; the callback
// should do no more than post work to the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace orbuno::platform {

// The layout of the platform's wave header (WAVEHDR).
struct WaveHeader {
  std::uint8_t* data = nullptr;
  std::uint32_t bufferLength = 0;
  std::uint32_t bytesRecorded = 0;
  std::uintptr_t user = 0;
  std::uint32_t flags = 0;
  std::uint32_t loops = 0;
  WaveHeader* next = nullptr;
  std::uintptr_t reserved = 0;
};
inline constexpr std::uint32_t kWaveHeaderDone = 1;
inline constexpr std::uint32_t kWaveHeaderPrepared = 2;

using WaveDone = std::function<void(WaveHeader*)>;

// An open wave-output device; closed when destroyed. Operations return
// false when the device refuses them.
class WaveOut {
 public:
  virtual ~WaveOut() = default;
  virtual bool Prepare(WaveHeader& header) = 0;
  virtual bool Unprepare(WaveHeader& header) = 0;
  // Queues a prepared buffer; its done notice comes when it has been played.
  virtual bool Write(WaveHeader& header) = 0;
  virtual void Pause() = 0;
  virtual void Restart() = 0;
  // Stops at once; every queued buffer is marked done and its notice comes later.
  virtual void Reset() = 0;
};

// Stops whatever the system's simple sound player plays (sndPlaySound).
void StopSimpleSound();

// Opens the default device for a wave format (a WAVEFORMATEX with its extra
// bytes). Null when the device refuses the format.
std::unique_ptr<WaveOut> OpenWaveOut(std::span<const std::uint8_t> format, WaveDone done);

// timeSetEvent: a periodic timer with resolution 0. Returns its id, 0 on failure.
std::uint32_t TimeSetEvent(std::uint32_t periodMilliseconds, std::function<void()> callback);
// timeKillEvent: once it returns, the callback runs no more.
void TimeKillEvent(std::uint32_t id);

}  // namespace orbuno::platform
