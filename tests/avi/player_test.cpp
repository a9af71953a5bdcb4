// The AVI player control over a clip in memory, on the headless window
// system's virtual clock: timing, passes, sound, drawing and transparency.
#include <gtest/gtest.h>

#include <algorithm>

#include "avi/dcAVI.h"
#include "fake_clip.h"
#include "platform/headless.h"
#include "platform/headless_media.h"
#include "platform/raster.h"

namespace orbuno {
namespace {

using namespace platform;
namespace headless = platform::headless;
using testing::FakeAviServices;
using testing::FakeClipSpec;
using testing::FrameColor;

class Player : public ::testing::Test {
 protected:
  Player() {
    headless::UseVirtualClock();
    headless::Pump();
    headless::ClearWaveLog();
    form.SetColor(kBlue);
    form.Show();
  }
  // The player reports its last stop into `stops`, so it goes first.
  ~Player() override { player.reset(); }

  // A player on the form over the clip "clip.avi".
  TDCAVIPlayer& MakePlayer(FakeClipSpec spec, Rect bounds = {0, 0, 20, 20}, bool transparent = false) {
    services.clips["clip.avi"] = spec;
    player = std::make_unique<TDCAVIPlayer>(&form, "aviTest", services);
    player->SetAutoSize(false);
    player->SetTransparent(transparent);
    player->SetBounds(bounds);
    player->OnStop = [this](TDCAVIPlayer& p) { stops.push_back(p.Position()); };
    player->SetFileName("clip.avi");
    headless::Pump();
    services.framesAsked.clear();
    return *player;
  }

  Color Pixel(int x, int y) {
    WindowSurface surface(*player);
    return GetPixel(surface.Surface(), x, y);
  }

  Form form{"TPlayerTest", BorderStyle::kNone, 400, 400};
  FakeAviServices services;
  std::unique_ptr<TDCAVIPlayer> player;
  std::vector<int> stops;  // Position at each OnStop
};

TEST_F(Player, OnePassShowsEveryFrameThenStopsOnePeriodPastTheLast) {
  TDCAVIPlayer& p = MakePlayer({});
  p.Play(0, 10, 1);
  EXPECT_TRUE(p.Active());
  EXPECT_EQ(p.FramePeriod(), 100);
  headless::Advance(0);
  EXPECT_EQ(Pixel(0, 0), FrameColor(0)) << "frame 0 painted at once";
  headless::Advance(900);
  EXPECT_EQ(p.Position(), 9);
  EXPECT_EQ(Pixel(5, 5), FrameColor(9));
  headless::Advance(100);
  EXPECT_EQ(p.Position(), 10);
  EXPECT_TRUE(stops.empty());
  headless::Advance(99);
  EXPECT_TRUE(p.Active());
  headless::Advance(1);
  EXPECT_FALSE(p.Active());
  EXPECT_FALSE(p.TimerRunning());
  EXPECT_EQ(stops, std::vector<int>{10}) << "OnStop comes before the last step";
  EXPECT_EQ(p.Position(), 11);
  EXPECT_EQ(Pixel(5, 5), FrameColor(9)) << "nothing drawn past the last frame";
  std::vector<int> asked = services.framesAsked;
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
  // Ticks draw 1 to 10 (frame 0 was painted), the stop draws position 10 again.
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  headless::Advance(1000);
  EXPECT_EQ(stops.size(), 1u) << "no tick after the stop";
}

TEST_F(Player, EndlessPassesRestartTheSound) {
  FakeClipSpec spec;
  spec.audio = true;
  spec.audioSamples = 100000;
  TDCAVIPlayer& p = MakePlayer(spec);
  const std::uint64_t t0 = headless::NowMilliseconds();
  p.SetActive(true);  // StartFrame 0 to StopFrame 9, Repetitions 0
  ASSERT_TRUE(p.Active());
  headless::Advance(2950);
  EXPECT_TRUE(p.Active());
  EXPECT_TRUE(stops.empty());
  // Each pass opens the device and queues its first buffers at once: at 0,
  // 1000 and 2000 ms (one pass of 10 frames a second is a second long).
  std::vector<std::uint64_t> starts;
  for (const auto& write : headless::WaveWrites())
    if (starts.empty() || write.at != starts.back()) starts.push_back(write.at);
  std::vector<std::uint64_t> passStarts;
  for (std::uint64_t at : starts)
    if ((at - t0) % 1000 == 0) passStarts.push_back(at - t0);
  EXPECT_EQ(passStarts, (std::vector<std::uint64_t>{0, 1000, 2000}));
  p.SetActive(false);
  EXPECT_EQ(stops.size(), 1u);
  EXPECT_EQ(headless::OpenWaveDevices(), 0);
}

TEST_F(Player, WritingThePositionStopsAPlayingPlayer) {
  TDCAVIPlayer& p = MakePlayer({});
  p.Play(0, 9, 0);
  headless::Advance(300);
  p.SetPosition(5);
  EXPECT_FALSE(p.Active());
  EXPECT_EQ(stops, std::vector<int>{3});
  EXPECT_EQ(p.Position(), 5);
  p.SetPosition(50);
  EXPECT_EQ(p.Position(), 9) << "kept inside the clip";
}

TEST_F(Player, FrameNumbersUseTheirLow16Bits) {
  TDCAVIPlayer& p = MakePlayer({});
  const std::int32_t first = 65536 + 2, last = 65536 + 5;
  p.Play(std::uint16_t(first), std::uint16_t(last), 1);
  EXPECT_EQ(p.StartFrame(), 2);
  EXPECT_EQ(p.StopFrame(), 5);
  EXPECT_EQ(p.Position(), 2);
}

// Header numbers that would overflow the frame arithmetic, frame periods no
// timer keeps and pictures past the size limit: the player stays closed and
// tells why.
TEST_F(Player, ClipsWithNumbersItCannotPlayLeaveItClosedWithTheReason) {
  struct Case {
    const char* name;
    std::function<void(FakeClipSpec&)> edit;
    const char* reason;
  };
  const Case cases[] = {
      {"rate 0", [](FakeClipSpec& s) { s.rate = 0; }, "frame period not between 1 ms and 10 s (scale 1, rate 0)"},
      {"3000 frames a second", [](FakeClipSpec& s) { s.rate = 3000; },
       "frame period not between 1 ms and 10 s (scale 1, rate 3000)"},
      {"2^31 frames", [](FakeClipSpec& s) { s.frames = INT32_MIN; },
       "frame numbers out of range: start 0, 2147483648 frames"},
      {"start + length past 2^31", [](FakeClipSpec& s) { s.start = 10, s.frames = INT32_MAX - 5; },
       "frame numbers out of range: start 10, 2147483642 frames"},
      {"32767 x 32767", [](FakeClipSpec& s) { s.width = s.height = 32767; },
       "picture too large: 32767 \u00d7 32767, limit 4096 \u00d7 4096"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClipSpec spec;
    c.edit(spec);
    TDCAVIPlayer& p = MakePlayer(spec);
    EXPECT_FALSE(p.Opened());
    EXPECT_EQ(p.OpenFailure(), c.reason);
    p.Play(0, 9, 1);
    EXPECT_FALSE(p.Active());
    EXPECT_TRUE(services.framesAsked.empty());
  }
}

TEST_F(Player, ClipsThatCannotPlayLeaveItClosedShowingItsColour) {
  FakeClipSpec spec;
  spec.decodable = false;
  TDCAVIPlayer& p = MakePlayer(spec);
  EXPECT_FALSE(p.Opened());
  p.SetActive(true);
  EXPECT_FALSE(p.Active());
  p.SetFileName("missing.avi");
  EXPECT_FALSE(p.Opened());
  p.Invalidate();
  headless::Pump();
  EXPECT_EQ(Pixel(3, 3), kBlue) << "the parent's colour";
  EXPECT_TRUE(stops.empty());
}

TEST_F(Player, CentresAndCutsPicturesLargerThanTheControl) {
  FakeClipSpec spec;
  spec.width = spec.height = 300;
  spec.pixel = [](int, int x, int y) { return Rgb(std::uint8_t(x), std::uint8_t(y), 0); };
  TDCAVIPlayer& p = MakePlayer(spec, {0, 0, 200, 200});
  p.Invalidate();
  headless::Pump();
  EXPECT_EQ(p.OffsetX(), -50);
  EXPECT_EQ(p.OffsetY(), -50);
  EXPECT_EQ(Pixel(0, 0), Rgb(50, 50, 0)) << "the middle of the picture shows";
  EXPECT_EQ(Pixel(199, 199), Rgb(249, 249, 0));
}

TEST_F(Player, SmallPicturesAreCentredOnTheColour) {
  FakeClipSpec spec;
  spec.width = spec.height = 10;
  TDCAVIPlayer& p = MakePlayer(spec, {0, 0, 21, 21});
  p.Invalidate();
  headless::Pump();
  EXPECT_EQ(p.OffsetX(), 5);
  EXPECT_EQ(Pixel(5, 5), FrameColor(0));
  EXPECT_EQ(Pixel(4, 5), kBlue) << "erased band";
  EXPECT_EQ(Pixel(15, 15), kBlue);
}

TEST_F(Player, TransparentColourIsTakenAfterScaling) {
  // The left column green, the rest red; stretched from 4 x 4 to 20 x 20.
  FakeClipSpec spec;
  spec.width = spec.height = 4;
  spec.pixel = [](int, int x, int) { return x == 0 ? Rgb(0, 255, 0) : Rgb(255, 0, 0); };
  {
    WindowSurface surface(form);
    FillRect(surface.Surface(), {0, 0, 100, 100}, kBlue);
  }
  TDCAVIPlayer& p = MakePlayer(spec, {0, 0, 20, 20}, true);
  p.SetStretch(true);
  p.Invalidate();
  headless::Pump();
  EXPECT_EQ(Pixel(0, 10), kBlue) << "the key colour shows the background";
  EXPECT_EQ(Pixel(15, 10), Rgb(255, 0, 0));
  // Past the last frame the control shows the background only.
  p.Play(9, 9, 1);
  headless::Advance(200);
  EXPECT_FALSE(p.Active());
  EXPECT_EQ(p.Position(), 10);
  p.Invalidate();
  headless::Pump();
  EXPECT_EQ(Pixel(15, 10), kBlue);
}

TEST_F(Player, ASiblingRepaintingOverATransparentPlayerMakesItsBackgroundStale) {
  TDCAVIPlayer& p = MakePlayer({}, {0, 0, 20, 20}, true);
  Label sibling(&form, "lbOver");
  sibling.SetBounds({10, 10, 40, 40});
  Label apart(&form, "lbApart");
  apart.SetBounds({50, 50, 60, 60});
  Form other("TOtherForm", BorderStyle::kNone, 100, 100);
  Label elsewhere(&other, "lbElsewhere");
  elsewhere.SetBounds({0, 0, 50, 50});

  p.Invalidate();
  headless::Pump();
  ASSERT_FALSE(p.BackStale());
  headless::SendWindowMessage(elsewhere, headless::kMessagePaint);
  headless::SendWindowMessage(apart, headless::kMessagePaint);
  headless::SendWindowMessage(sibling, 0x0100);  // not a watched message
  EXPECT_FALSE(p.BackStale());
  headless::SendWindowMessage(sibling, headless::kMessagePaint);
  EXPECT_TRUE(p.BackStale());
  headless::Pump();
  EXPECT_FALSE(p.BackStale()) << "repainted with a fresh snapshot";
}

TEST_F(Player, TheWatchLivesWhilePlayersDo) {
  EXPECT_EQ(TDCAVIPlayer::PlayerCount(), 0u);
  {
    TDCAVIPlayer a(&form, "a", services), b(&form, "b", services);
    EXPECT_EQ(TDCAVIPlayer::PlayerCount(), 2u);
  }
  EXPECT_EQ(TDCAVIPlayer::PlayerCount(), 0u);
}

// --- sound -----------------------------------------------------------------------

class Sound : public Player {
 protected:
  // Plays samples [first, end) of a stream with the sample size.
  bool PlayRange(std::int32_t sampleSize, std::int32_t first, std::int32_t end, std::int32_t samples = 100000) {
    spec.audio = true;
    spec.sampleSize = sampleSize;
    spec.audioSamples = samples;
    services.clips["sound.avi"] = spec;
    file = services.Open("sound.avi", nullptr);
    stream = file->GetStream(kStreamTypeAudio);
    return audio.Play([this](WaveHeader* h) { audio.BufferDone(h); }, stream.get(), first, end);
  }
  std::vector<std::uint32_t> Writes() const {
    std::vector<std::uint32_t> sizes;
    for (const auto& write : headless::WaveWrites()) sizes.push_back(write.bytes);
    return sizes;
  }

  FakeClipSpec spec;
  std::unique_ptr<AviFile> file;
  std::unique_ptr<AviStream> stream;
  TAudioPlay audio;
};

TEST_F(Sound, BuffersHoldWholeSamplesOfAtLeast2048Bytes) {
  struct Case {
    std::int32_t sampleSize, samples;
    std::vector<std::uint32_t> writes;
  };
  const Case cases[] = {
      {4, 1000, {2048, 1952}},          // 512 + 488 samples
      {3000, 3, {3000, 3000, 3000}},    // one sample a buffer
      {4, 512 * 10, {2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048}},  // 8 queued at first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sampleSize);
    headless::ClearWaveLog();
    ASSERT_TRUE(PlayRange(c.sampleSize, 0, c.samples));
    EXPECT_EQ(audio.BufferSize(), std::max(c.sampleSize, 2048));
    EXPECT_EQ(Writes(), c.writes);
    audio.Stop();
    headless::Pump();
  }
}

TEST_F(Sound, FinishedBuffersAreRefilledUntilTheEnd) {
  ASSERT_TRUE(PlayRange(4, 0, 512 * 10));  // 10 buffers at 4000 bytes a second
  headless::Advance(10000);
  EXPECT_EQ(Writes().size(), 10u);
  const auto& played = headless::WavePlayed();
  ASSERT_EQ(played.size(), 512u * 10 * 4);
  EXPECT_EQ(played[4 * 511], 511 & 0xFF);
  EXPECT_EQ(played.back(), (512 * 10 - 1) & 0xFF) << "in order to the last sample";
  audio.Stop();
}

TEST_F(Sound, EmptyRangesAndVariableSamplesPlayNothing) {
  ASSERT_TRUE(PlayRange(4, 0, 1000));
  EXPECT_FALSE(PlayRange(4, 10, 10)) << "end <= first";
  EXPECT_EQ(headless::OpenWaveDevices(), 0) << "the earlier sound stopped, the device closed";
  spec.blockAlign = 2;  // a device takes the format: only the sample size tells
  EXPECT_FALSE(PlayRange(0, 0, 1000)) << "no fixed sample size";
  spec.blockAlign = -1;
  EXPECT_FALSE(PlayRange(INT32_MAX, 0, 1000)) << "eight buffers of 2 GB";
  EXPECT_EQ(headless::OpenWaveDevices(), 0);
  headless::Pump();
}

// A buffer's time is no whole number of milliseconds (2048 bytes at 44100
// bytes a second): the device still plays at the format's byte rate, so a
// pass at 25 frames a second hears every sample of its range before the
// stop one period after the last frame.
TEST_F(Player, APassHearsEverySampleOfItsRange) {
  FakeClipSpec spec;
  spec.frames = 100, spec.rate = 25;
  spec.audio = true, spec.sampleSize = 2, spec.sampleRate = 22050, spec.audioSamples = 88200;
  TDCAVIPlayer& p = MakePlayer(spec);
  p.Play(0, 100, 1);
  headless::Advance(4100);
  ASSERT_FALSE(p.Active());
  const auto& played = headless::WavePlayed();
  ASSERT_EQ(played.size(), 88200u * 2);
  EXPECT_EQ(played.back(), 88199 & 0xFF);
}

// A reset that comes when a buffer's time is just over (before the device's
// own timer told it) keeps that buffer as played.
TEST_F(Sound, AResetAsABufferEndsKeepsItAsPlayed) {
  Timer stop;  // started first, so it comes first at the same moment
  stop.onTimer = [&] { audio.Stop(); };
  stop.SetInterval(1024);  // 2048 bytes at 2000 a second
  stop.SetEnabled(true);
  spec.sampleRate = 1000;
  ASSERT_TRUE(PlayRange(2, 0, 1024 + 10));
  headless::Advance(1024);
  EXPECT_EQ(headless::WavePlayed().size(), 2048u) << "the first buffer, not the second";
  stop.SetEnabled(false);
}

// A buffer is done no sooner than its length at the byte rate, rounded up to
// the millisecond: 2048 bytes at 2441 bytes a second take 839.0004 ms.
TEST_F(Sound, ABufferIsDoneNoSoonerThanItsTime) {
  spec.sampleRate = 2441;
  ASSERT_TRUE(PlayRange(1, 0, 4096));
  headless::Advance(839);
  EXPECT_EQ(headless::WavePlayed().size(), 0u);
  headless::Advance(1);
  EXPECT_EQ(headless::WavePlayed().size(), 2048u);
  audio.Stop();
  headless::Pump();  // the stopped buffers' notices
}

TEST_F(Sound, NegativeBoundsMeanTheWholeStream) {
  ASSERT_TRUE(PlayRange(4, -1, -1, 600));
  headless::Advance(1000);
  EXPECT_EQ(headless::WavePlayed().size(), 600u * 4);
  audio.Stop();
}

}  // namespace
}  // namespace orbuno
