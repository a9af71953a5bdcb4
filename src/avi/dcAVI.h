// The AVI player control: plays the video stream of a clip frame by frame,
// with its first audio stream alongside, and draws each frame itself
// (centred or stretched, optionally with one colour transparent over what
// lies behind the control).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/avi.h"
#include "platform/custom_control.h"
#include "platform/media.h"
#include "platform/raster.h"

namespace orbuno {

// Plays a range of samples of an audio stream on the default wave device
// through a ring of small buffers, refilled as the device finishes them.
class TAudioPlay {
 public:
  static constexpr int kQueuedBuffers = 8;
  static constexpr std::int32_t kMinBufferSize = 2048;
  // A larger sample (block) is no sound: ADPCM blocks are a few kilobytes.
  static constexpr std::int32_t kMaxSampleSize = 1 << 20;

  TAudioPlay() = default;
  ~TAudioPlay();
  TAudioPlay(const TAudioPlay&) = delete;
  TAudioPlay& operator=(const TAudioPlay&) = delete;

  // Plays samples first to end - 1 (negative: the stream's own first and
  // end); done notices go to `notify`, which hands them to BufferDone.
  bool Play(platform::WaveDone notify, platform::AviStream* stream, std::int32_t first, std::int32_t end);
  void Stop();
  void BufferDone(platform::WaveHeader* header);

  bool Playing() const { return FPlaying; }
  std::int32_t BufferSize() const { return FBufferSize; }

 private:
  bool OpenDevice(platform::WaveDone notify, platform::AviStream* stream);
  bool QueueBuffer();
  void FreeBlock(platform::WaveHeader* header);

  std::int32_t FBufferSize = 0;
  platform::AviStream* FStream = nullptr;
  std::int32_t FSampleSize = 0;
  std::int32_t FEndSample = 0;
  bool FPlaying = false;
  std::unique_ptr<platform::WaveOut> FWaveOut;
  std::int32_t FNextSample = 0;
  std::set<platform::WaveHeader*> blocks_;  // every buffer block not yet freed
};

class TDCAVIPlayer : public platform::CustomControl {
 public:
  // Message numbers the control answers, as the window system numbers them.
  static constexpr unsigned kFrameTick = 0x0401;
  static constexpr unsigned kWaveDone = 0x03BD;

  TDCAVIPlayer(platform::Control* parent, std::string name,
               platform::AviServices& services = platform::DefaultAviServices());
  ~TDCAVIPlayer() override;

  // --- properties ----------------------------------------------------------
  bool Active() const { return FActive; }
  virtual void SetActive(bool value);
  bool AutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(bool value);
  bool Center() const { return FCenter; }
  virtual void SetCenter(bool value);
  const std::string& FileName() const { return FFileName; }  // UTF-8
  virtual void SetFileName(const std::string& value);
  bool PlaySound() const { return FPlaySound; }
  virtual void SetPlaySound(bool value);
  std::int32_t Repetitions() const { return FRepetitions; }
  virtual void SetRepetitions(std::int32_t value);
  std::int32_t StartFrame() const { return FStartFrame; }
  virtual void SetStartFrame(std::int32_t value);
  std::int32_t StopFrame() const { return FStopFrame; }
  virtual void SetStopFrame(std::int32_t value);
  bool Stretch() const { return FStretch; }
  virtual void SetStretch(bool value);
  bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool value);
  std::int32_t Position() const { return FPosition; }
  void SetPosition(std::int32_t value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value) { FParentColor = value; }
  // The colour shown: the parent's while ParentColor is on.
  platform::Color DisplayColor() const;

  std::function<void(TDCAVIPlayer&)> OnOpen, OnClose, OnStart, OnStop;
  // After a frame was drawn (for tools that watch the player).
  std::function<void(TDCAVIPlayer&, std::int32_t position)> OnFrameDrawn;

  // --- state ---------------------------------------------------------------
  bool Opened() const { return FOpened; }
  std::int32_t FrameCount() const { return FFrameCount; }
  std::int32_t FrameWidth() const { return FFrameWidth; }
  std::int32_t FrameHeight() const { return FFrameHeight; }
  std::int32_t FramePeriod() const { return FFramePeriod; }
  // Why the last Open left the control closed; empty when it opened.
  const std::string& OpenFailure() const { return openFailure_; }
  bool TimerRunning() const { return FTimerId != 0; }
  bool BackStale() const { return FBackStale; }
  std::int32_t OffsetX() const { return FOffsetX; }
  std::int32_t OffsetY() const { return FOffsetY; }

  // --- operations ----------------------------------------------------------
  virtual void Open();
  virtual void Close();
  void Reopen();
  void Play(std::uint16_t firstFrame, std::uint16_t lastFrame, std::int32_t count);
  void Stop();
  // The control is being built from a stored description until Loaded.
  void BeginLoading() { loading_ = true; }
  void Loaded();

  // What the window system delivers (messages 1025, 957 and 126).
  void FrameTick();
  void WaveDone(platform::WaveHeader* header);
  void DisplayChange();

 protected:
  virtual void DoOpen();
  virtual void DoClose();
  virtual void DoStart();
  virtual void DoStop();
  void StartSound(std::int32_t firstFrame, std::int32_t lastFrame);

  // --- drawing -------------------------------------------------------------
  void DrawCurrent();
  void DrawFrame(platform::NativeHandle surface);
  void ComputeLayout();
  bool CannotDraw() const;
  void CaptureBackground();
  void FreeBackground();
  void AdjustToFrameSize();
  void RefreshPlayersAbove();
  void Paint(platform::NativeHandle surface);
  void EraseBackground(platform::NativeHandle surface);
  void Moved();
  void Resized();

 public:
  // The players alive, in order of construction, and their watch on the
  // messages of their neighbours.
  static void RegisterPlayer(TDCAVIPlayer* player);
  static void UnregisterPlayer(TDCAVIPlayer* player);
  static void PlayerWatchHook(platform::NativeHandle window, unsigned message);
  static bool OverlapsPlayer(platform::NativeHandle window, const TDCAVIPlayer& player);
  static void DrawTransparent(platform::NativeHandle source, platform::NativeHandle target,
                              const platform::Rect& sourceRect, int x, int y, platform::Color key);
  static std::size_t PlayerCount();

 private:
  void DrawSize(int& width, int& height) const;
  void KillTimer();

  platform::AviServices& services_;
  platform::NativeHandle FPaintDC = 0;
  bool FActive = false;
  bool FAutoSize = true;
  bool FCenter = true;
  std::string FFileName;
  bool FOpened = false;
  std::int32_t FRepetitions = 0;
  std::int32_t FStartFrame = 1;
  std::int32_t FStopFrame = 0;
  bool FTransparent = true;
  bool FStretch = false;
  std::int32_t FFrameCount = 0;
  std::int32_t FFrameWidth = 0, FFrameHeight = 0;
  bool FPlaySound = true;
  std::unique_ptr<platform::AviFile> FFile;
  std::unique_ptr<platform::AviStream> FAudioStream;
  std::unique_ptr<platform::AviStream> FVideoStream;
  std::int32_t FPosition = 0;
  std::uint32_t FTimerId = 0;
  std::unique_ptr<platform::AviFrameReader> FFrameReader;
  bool FDrawing = false;
  std::unique_ptr<platform::Picture> FBack;  // the snapshot: FBackDC with FBackBitmap
  std::int32_t FLoopsLeft = 0;
  std::int32_t FFramePeriod = 0;
  bool FBackStale = true;
  bool FRedrawParent = true;
  std::unique_ptr<TAudioPlay> FAudio;
  platform::NativeHandle FDrawDib = 0;
  std::int32_t FOffsetX = 0, FOffsetY = 0;
  std::int32_t FImageWidth = 0, FImageHeight = 0;

  bool FParentColor = true;
  bool loading_ = false;
  bool destroying_ = false;
  std::string openFailure_;
  std::int32_t shownPosition_ = -1;  // the frame the control shows (opaque); -1: none
  std::uint64_t serial_ = 0;  // names this player to the timer's posted ticks
  // Done notices that come after the player went are dropped.
  std::shared_ptr<TDCAVIPlayer*> alive_;
};

}  // namespace orbuno
