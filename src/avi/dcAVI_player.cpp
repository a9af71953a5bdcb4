// TDCAVIPlayer: file handling, properties and playback timing.
#include <algorithm>
#include <cmath>
#include <map>

#include "avi/dcAVI.h"
#include "avi/dcAVI_clip.h"
#include "platform/system.h"

namespace orbuno {

using namespace platform;

namespace {

// The players by serial, for the ticks the timer thread posts: a tick for a
// player that went finds nobody.
std::map<std::uint64_t, TDCAVIPlayer*>& Serials() {
  static std::map<std::uint64_t, TDCAVIPlayer*> serials;
  return serials;
}

}  // namespace

TDCAVIPlayer::TDCAVIPlayer(Control* parent, std::string name, AviServices& services)
    : CustomControl(parent, std::move(name)), services_(services) {
  SetBounds({0, 0, 100, 50});
  // The counter starts at 0 and is pre-incremented, so the first serial is 1. A serial is never
  // reused, so a late tick cannot reach a newer player.
  static std::uint64_t nextSerial = 0;
  serial_ = ++nextSerial;
  Serials()[serial_] = this;
  // Audio callbacks keep a weak copy of alive_. The destructor sets the pointee to null, so a
  // callback arriving during or after destruction does nothing.
  alive_ = std::make_shared<TDCAVIPlayer*>(this);
  FAudio = std::make_unique<TAudioPlay>();
  RegisterPlayer(this);
  FDrawDib = DrawDibOpen();
  onPaint = [this](NativeHandle surface) { Paint(surface); };
  onEraseBackground = [this](NativeHandle surface) {
    EraseBackground(surface);
    return true;
  };
  onMoved = [this] { Moved(); };
  onResized = [this] { Resized(); };
  onDisplayChange = [this] { DisplayChange(); };
}

TDCAVIPlayer::~TDCAVIPlayer() {
  destroying_ = true;
  // Stop runs before the player unregisters and closes, so the timer and the audio end first.
  Stop();
  UnregisterPlayer(this);
  DrawDibClose(FDrawDib);
  FDrawDib = 0;
  FreeBackground();
  Close();
  FAudio.reset();
  // Removing the serial makes ticks that are already posted find nobody.
  Serials().erase(serial_);
  *alive_ = nullptr;
}

Color TDCAVIPlayer::DisplayColor() const {
  // With FParentColor set and a parent present, the parent's colour is used.
  return FParentColor && Parent() ? Parent()->GetColor() : GetColor();
}

// --- files -------------------------------------------------------------------

void TDCAVIPlayer::Open() {
  if (FFileName.empty()) return;
  OpenedClip clip = OpenClip(services_, FFileName);
  // The outcome is recorded even on success. On failure the player keeps whatever it had, since
  // Open does not close.
  openFailure_ = clip.why;
  if (!clip.reader) return;
  FAudioStream = std::move(clip.audio);
  FFile = std::move(clip.file);
  FVideoStream = std::move(clip.video);
  FFrameReader = std::move(clip.reader);

  // OpenClip refused numbers past 32 bits and pictures past the limit.
  const AviStreamInfo info = FVideoStream->Info();
  // The size is computed in 64 bits, so right - left cannot overflow, then clamped to
  // 0..kAviMaxFrameSide. For example, right 320 and left 0 give 320.
  auto side = [](std::int64_t size) { return std::int32_t(std::clamp<std::int64_t>(size, 0, kAviMaxFrameSide)); };
  FFrameCount = info.length;
  FFrameWidth = side(std::int64_t(info.frame.right) - info.frame.left);
  FFrameHeight = side(std::int64_t(info.frame.bottom) - info.frame.top);
  FStartFrame = info.start;
  // The default range ends at the last frame index. For example, a length of 100 gives 99.
  FStopFrame = info.length - 1;
  FPosition = info.start;
  FOpened = true;

  AdjustToFrameSize();
  FBackStale = true;
  Invalidate();
  // DoOpen comes last, so the handler sees the new size and frame range.
  DoOpen();
}

void TDCAVIPlayer::Close() {
  // A closed player is left alone and fires no DoClose.
  if (!FOpened) return;
  if (FActive) Stop();
  FFrameReader.reset();
  FAudioStream.reset();
  FVideoStream.reset();
  FFile.reset();
  FOpened = false;
  FFrameCount = 0;
  // Frame indices are clamped at 0 or above, so -1 matches none of them.
  shownPosition_ = -1;
  DoClose();
}

void TDCAVIPlayer::Reopen() {
  Close();
  Open();
}

void TDCAVIPlayer::Loaded() {
  loading_ = false;
  if (FFileName.empty()) return;
  // The frames loaded with the description stay.
  const std::int32_t start = FStartFrame, stop = FStopFrame;
  FRedrawParent = false;
  Open();
  FRedrawParent = true;
  if (FOpened) {
    FStartFrame = start;
    FStopFrame = stop;
  }
}

// --- playing -----------------------------------------------------------------

void TDCAVIPlayer::Play(std::uint16_t firstFrame, std::uint16_t lastFrame, std::int32_t count) {
  // Stopping first kills any earlier timer before the new one starts.
  Stop();
  if (!FVideoStream) return;
  SetPosition(firstFrame);
  FStartFrame = firstFrame;
  FStopFrame = lastFrame;
  // Example: count 3 plays the range three times. FrameTick decrements to 2 and 1 and restarts,
  // then stops on reaching 0. A count of 0 or below never reaches 0 and loops for ever.
  FLoopsLeft = count;
  // Open refused periods outside kMinFramePeriod .. kMaxFramePeriod.
  FFramePeriod = std::int32_t(ClipFramePeriod(FVideoStream->Info()));
  DoStart();
  FActive = true;
  if (FAudioStream) StartSound(FPosition, FStopFrame);
  const std::uint64_t serial = serial_;
  // The callbacks capture the serial, not this. Each tick is posted as a task that looks the
  // player up, so a destroyed player is skipped.
  FTimerId = TimeSetEvent(std::uint32_t(FFramePeriod), [serial] {
    PostTask([serial] {
      auto found = Serials().find(serial);
      if (found != Serials().end()) found->second->FrameTick();
    });
  });
}

void TDCAVIPlayer::KillTimer() {
  // 0 means no timer, so killing twice is harmless.
  if (FTimerId == 0) return;
  TimeKillEvent(FTimerId);
  FTimerId = 0;
}

void TDCAVIPlayer::Stop() {
  KillTimer();
  // The timer is killed even when inactive, so it never outlives playback.
  if (!FActive) return;
  FAudio->Stop();
  FActive = false;
  DoStop();
  DrawCurrent();
}

void TDCAVIPlayer::FrameTick() {
  if (!FActive) return;  // a tick posted before the timer was killed
  if (FPosition >= FStopFrame) {
    if (FLoopsLeft > 0 && --FLoopsLeft == 0) {
      Stop();
    } else {
      // Set one below the start so the increment below lands on it. For example, with start 10 and
      // stop 20, reaching 20 goes to 9 and then 10.
      FPosition = FStartFrame - 1;
      StartSound(FStartFrame, FStopFrame);
    }
  }
  ++FPosition;
  // FActive is tested again because Stop may have run above. A draw already under way is not
  // re-entered.
  if (FActive && !FDrawing) {
    DrawCurrent();
    RefreshPlayersAbove();
  }
}

void TDCAVIPlayer::StartSound(std::int32_t firstFrame, std::int32_t lastFrame) {
  if (!FAudioStream || !FPlaySound || !FVideoStream) return;
  // Frame numbers pass through stream time into audio sample numbers, so the sound covers the same
  // span as the pictures.
  const std::int32_t first = FAudioStream->TimeToSample(FVideoStream->SampleToTime(firstFrame));
  const std::int32_t last = FAudioStream->TimeToSample(FVideoStream->SampleToTime(lastFrame));
  std::weak_ptr<TDCAVIPlayer*> alive = alive_;
  FAudio->Play(
      [alive](WaveHeader* header) {
        if (auto player = alive.lock(); player && *player) (*player)->WaveDone(header);
      },
      FAudioStream.get(), first, last);
}

void TDCAVIPlayer::WaveDone(WaveHeader* header) {
  // FAudio is reset in the destructor, so the check covers buffers finished during teardown.
  if (FAudio) FAudio->BufferDone(header);
}

void TDCAVIPlayer::DisplayChange() {
  DrawDibClose(FDrawDib);
  FDrawDib = DrawDibOpen();
}

// --- events ------------------------------------------------------------------

void TDCAVIPlayer::DoOpen() {
  if (OnOpen) OnOpen(*this);
}
void TDCAVIPlayer::DoClose() {
  if (OnClose) OnClose(*this);
}
void TDCAVIPlayer::DoStart() {
  if (OnStart) OnStart(*this);
}
void TDCAVIPlayer::DoStop() {
  if (OnStop) OnStop(*this);
}

// --- property writers ----------------------------------------------------------

void TDCAVIPlayer::SetActive(bool value) {
  // While loading, Active changes are ignored. Playback uses the stored range and FRepetitions.
  if (value == FActive || loading_) return;
  if (value)
    Play(std::uint16_t(FStartFrame), std::uint16_t(FStopFrame), FRepetitions);
  else
    Stop();
}

void TDCAVIPlayer::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  AdjustToFrameSize();
}

void TDCAVIPlayer::SetCenter(bool value) {
  if (value == FCenter) return;
  FCenter = value;
  if (!FTransparent) Invalidate();
  DrawCurrent();
}

void TDCAVIPlayer::SetFileName(const std::string& value) {
  if (value == FFileName) return;
  FFileName = value;
  if (loading_) return;
  // Taken before Reopen, because Close stops playback.
  const bool wasActive = FActive;
  Reopen();
  Invalidate();
  DrawCurrent();
  // With no file the control shows nothing, so the parent is repainted at once to show through.
  if (FFileName.empty()) {
    FBackStale = true;
    if (Parent()) {
      InvalidateControl(*Parent(), nullptr, true);
      if (Parent()->Kind() == ControlKind::kCustom) static_cast<CustomControl*>(Parent())->Update();
    }
  }
  // Resumes from FStartFrame, which Open has reset to the stream's start.
  if (wasActive) SetActive(true);
}

void TDCAVIPlayer::SetRepetitions(std::int32_t value) { FRepetitions = value; }

void TDCAVIPlayer::SetStartFrame(std::int32_t value) {
  if (value == FStartFrame) return;
  // Clamped to 0..FFrameCount-1 only while a file is open. max keeps the range valid when the
  // count is 0. For example, count 100 and value 150 give 99.
  if (FOpened) value = std::clamp(value, 0, std::max(FFrameCount - 1, 0));
  FStartFrame = value;
}

void TDCAVIPlayer::SetStopFrame(std::int32_t value) {
  if (value == FStopFrame) return;
  if (FOpened) value = std::clamp(value, 0, std::max(FFrameCount - 1, 0));
  FStopFrame = value;
}

void TDCAVIPlayer::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Invalidate();
  DrawCurrent();
}

void TDCAVIPlayer::SetStretch(bool value) {
  if (value == FStretch) return;
  FStretch = value;
  if (loading_) return;
  if (!value) Invalidate();
  if (!FActive) DrawCurrent();
}

void TDCAVIPlayer::SetPlaySound(bool value) {
  if (value == FPlaySound) return;
  FPlaySound = value;
  // When inactive, only the flag changes; the next Play reads it.
  if (!FActive) return;
  if (value)
    StartSound(FPosition, FStopFrame);
  else
    FAudio->Stop();
}

void TDCAVIPlayer::SetPosition(std::int32_t value) {
  if (value == FPosition) return;
  // Moving the position ends playback before the new frame is set.
  Stop();
  if (FOpened) value = std::clamp(value, 0, std::max(FFrameCount - 1, 0));
  FPosition = value;
  Invalidate();
}

}  // namespace orbuno
