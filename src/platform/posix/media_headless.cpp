// Headless wave output and multimedia timer. The wave device takes as long to
// play a buffer as the format's byte rate says, on the window system's clock;
// its done notices are posted tasks. The multimedia timer runs on a thread
// of its own with the real clock, and on the window system's timers with the
// virtual one, so that tests step it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/controls.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/headless_media.h"
#include "platform/media.h"
#include "platform/system.h"
#include "platform/text.h"

namespace orbuno::platform {

namespace {

struct WaveLog {
  std::vector<headless::WaveWrite> writes;
  std::vector<std::uint8_t> played;
  std::vector<std::uint8_t> format;  // of the first device opened since the last clear
  std::string recordPath;
  std::string recordError;  // why the recording could not be written, the first time
  int open = 0;
};

WaveLog& Log() {
  static WaveLog log;
  return log;
}

void SaveRecording() {
  WaveLog& log = Log();
  if (log.recordPath.empty() || log.format.size() < 16) return;
  auto u32 = [](std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  std::string file = "RIFF";
  const std::uint32_t formatSize = std::uint32_t(log.format.size());
  const std::uint32_t dataSize = std::uint32_t(log.played.size());
  u32(file, 4 + 8 + formatSize + (formatSize & 1) + 8 + dataSize + (dataSize & 1));
  file += "WAVEfmt ";
  u32(file, formatSize);
  file.append(log.format.begin(), log.format.end());
  if (formatSize & 1) file += '\0';
  file += "data";
  u32(file, dataSize);
  file.append(log.played.begin(), log.played.end());
  if (dataSize & 1) file += '\0';
  // A device closes inside handlers and destructors: the failure is kept
  // for whoever asked for the recording, never thrown through them.
  try {
    WriteFileBytes(FromUtf8(log.recordPath), file);
  } catch (const IoError& error) {
    if (log.recordError.empty()) log.recordError = error.what();
  }
}

class HeadlessWaveOut final : public WaveOut {
 public:
  HeadlessWaveOut(std::span<const std::uint8_t> format, WaveDone done)
      : format_(format.begin(), format.end()), done_(std::move(done)) {
    std::memcpy(&bytesPerSecond_, format_.data() + 8, 4);
    timer_.onTimer = [this] { Played(); };
    WaveLog& log = Log();
    if (log.format.empty()) log.format = format_;
    ++log.open;
  }

  ~HeadlessWaveOut() override {
    timer_.SetEnabled(false);
    --Log().open;
    SaveRecording();
  }

  bool Prepare(WaveHeader& header) override {
    header.flags |= kWaveHeaderPrepared;
    return true;
  }
  bool Unprepare(WaveHeader& header) override {
    header.flags &= ~kWaveHeaderPrepared;
    return true;
  }
  bool Write(WaveHeader& header) override {
    if (!(header.flags & kWaveHeaderPrepared)) return false;
    header.flags &= ~kWaveHeaderDone;
    Log().writes.push_back({header.bufferLength, headless::NowMilliseconds()});
    queue_.push_back(&header);
    if (queue_.size() == 1) StartRun();
    Schedule();
    return true;
  }
  void Pause() override {
    paused_ = true;
    timer_.SetEnabled(false);
  }
  void Restart() override {
    if (!paused_) return;
    paused_ = false;
    StartRun();
    Schedule();
  }
  // What has played by now was heard, even when the reset comes before the
  // timer that tells it; the rest is dropped.
  void Reset() override {
    timer_.SetEnabled(false);
    if (!paused_) FinishPlayed();
    while (!queue_.empty()) Finish(false);
  }

 private:
  // The device plays from now on, from the head of the queue.
  void StartRun() {
    runStart_ = headless::NowMilliseconds();
    runBytes_ = 0;
  }

  // When the head buffer has played: the run's bytes up to its end at the
  // byte rate, so that buffers whose length is no whole number of
  // milliseconds add no delay.
  std::uint64_t HeadDue() const {
    if (bytesPerSecond_ == 0) return runStart_;
    const std::uint64_t bytes = runBytes_ + queue_.front()->bufferLength;
    return runStart_ + (bytes * 1000 + bytesPerSecond_ - 1) / bytesPerSecond_;
  }

  void Schedule() {
    timer_.SetEnabled(false);
    if (paused_ || queue_.empty()) return;
    const std::uint64_t due = HeadDue();
    const std::uint64_t now = headless::NowMilliseconds();
    timer_.SetInterval(std::uint32_t(std::max<std::uint64_t>(due > now ? due - now : 0, 1)));
    timer_.SetEnabled(true);
  }

  // Every buffer whose time is over has been played.
  void FinishPlayed() {
    const std::uint64_t now = headless::NowMilliseconds();
    while (!queue_.empty() && HeadDue() <= now) {
      runBytes_ += queue_.front()->bufferLength;
      Finish(true);
    }
  }

  void Played() {
    FinishPlayed();
    Schedule();
  }

  void Finish(bool played) {
    WaveHeader* header = queue_.front();
    queue_.pop_front();
    if (played) {
      auto& out = Log().played;
      out.insert(out.end(), header->data, header->data + header->bufferLength);
    }
    header->flags |= kWaveHeaderDone;
    PostTask([done = done_, header] { done(header); });
  }

  std::vector<std::uint8_t> format_;
  WaveDone done_;
  std::uint32_t bytesPerSecond_ = 0;
  std::deque<WaveHeader*> queue_;
  std::uint64_t runStart_ = 0;  // when the device began playing the queue without a break
  std::uint64_t runBytes_ = 0;  // bytes played since then
  bool paused_ = false;
  Timer timer_;
};

// --- multimedia timer ----------------------------------------------------------

class MediaTimer {
 public:
  virtual ~MediaTimer() = default;
};

// With the virtual clock: a window-system timer that tests step.
class SteppedTimer final : public MediaTimer {
 public:
  SteppedTimer(std::uint32_t period, std::function<void()> callback) {
    timer_.onTimer = std::move(callback);
    timer_.SetInterval(period);
    timer_.SetEnabled(true);
  }

 private:
  Timer timer_;
};

// With the real clock: a thread of its own, ticking on an absolute schedule.
class ThreadTimer final : public MediaTimer {
 public:
  ThreadTimer(std::uint32_t period, std::function<void()> callback)
      : thread_([this, period, callback = std::move(callback)] { Run(period, callback); }) {}
  ~ThreadTimer() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }

 private:
  void Run(std::uint32_t period, const std::function<void()>& callback) {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    std::unique_lock lock(mutex_);
    for (;;) {
      next += std::chrono::milliseconds(period);
      if (wake_.wait_until(lock, next, [this] { return stop_; })) return;
      callback();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

struct Timers {
  std::mutex mutex;
  std::uint32_t next = 0;
  std::map<std::uint32_t, std::unique_ptr<MediaTimer>> live;
};

Timers& MediaTimers() {
  static Timers timers;
  return timers;
}

}  // namespace

void StopSimpleSound() {}

std::unique_ptr<WaveOut> OpenWaveOut(std::span<const std::uint8_t> format, WaveDone done) {
  // A WAVEFORMATEX: tag, channels, rate, bytes a second, block, bits.
  if (format.size() < 16) return nullptr;
  std::uint16_t channels, block;
  std::uint32_t rate, bytesPerSecond;
  std::memcpy(&channels, format.data() + 2, 2);
  std::memcpy(&rate, format.data() + 4, 4);
  std::memcpy(&bytesPerSecond, format.data() + 8, 4);
  std::memcpy(&block, format.data() + 12, 2);
  if (channels == 0 || rate == 0 || bytesPerSecond == 0 || block == 0) return nullptr;
  return std::make_unique<HeadlessWaveOut>(format, std::move(done));
}

std::uint32_t TimeSetEvent(std::uint32_t period, std::function<void()> callback) {
  if (period == 0 || !callback) return 0;
  std::unique_ptr<MediaTimer> timer;
  if (headless::UsesVirtualClock())
    timer = std::make_unique<SteppedTimer>(period, std::move(callback));
  else
    timer = std::make_unique<ThreadTimer>(period, std::move(callback));
  Timers& timers = MediaTimers();
  std::lock_guard lock(timers.mutex);
  if (++timers.next == 0) ++timers.next;
  timers.live[timers.next] = std::move(timer);
  return timers.next;
}

void TimeKillEvent(std::uint32_t id) {
  std::unique_ptr<MediaTimer> timer;
  {
    Timers& timers = MediaTimers();
    std::lock_guard lock(timers.mutex);
    auto it = timers.live.find(id);
    if (it == timers.live.end()) return;
    timer = std::move(it->second);
    timers.live.erase(it);
  }
  timer.reset();  // outside the lock: a thread's last tick may be running
}

namespace headless {

const std::vector<WaveWrite>& WaveWrites() { return Log().writes; }
const std::vector<std::uint8_t>& WavePlayed() { return Log().played; }

void ClearWaveLog() {
  WaveLog& log = Log();
  log.writes.clear();
  log.played.clear();
  log.format.clear();
}

int OpenWaveDevices() { return Log().open; }

void RecordWaveOut(const std::string& path) {
  Log().recordPath = path;
  Log().recordError.clear();
}

const std::string& WaveRecordError() { return Log().recordError; }

}  // namespace headless

}  // namespace orbuno::platform
