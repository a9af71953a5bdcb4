// TAudioPlay: a range of an audio stream streamed to the wave device through
// a ring of small buffers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "avi/dcAVI.h"

namespace orbuno {

using namespace platform;

TAudioPlay::~TAudioPlay() {
  Stop();
  // Done notices still on their way find their blocks gone (the player
  // drops them); free what the device handed back or never took.
  for (WaveHeader* header : blocks_) std::free(header);
  blocks_.clear();
}

bool TAudioPlay::Play(WaveDone notify, AviStream* stream, std::int32_t first, std::int32_t end) {
  if (FPlaying) Stop();
  if (!stream) return false;
  const AviStreamInfo info = stream->Info();
  if (first < 0) first = info.start;
  if (end < 0) {  // the stream's end; a clip's header may hold any numbers
    end = std::int32_t(std::clamp<std::int64_t>(std::int64_t(info.start) + info.length, INT32_MIN, INT32_MAX));
  }
  if (end <= first) {
    Stop();  // whatever sounded before stops
    return false;
  }
  if (!OpenDevice(std::move(notify), stream)) return false;
  FWaveOut->Pause();
  FNextSample = first;
  FEndSample = end;
  FPlaying = true;
  for (int i = 0; i < kQueuedBuffers; ++i) QueueBuffer();
  FWaveOut->Restart();
  return true;
}

bool TAudioPlay::OpenDevice(WaveDone notify, AviStream* stream) {
  FStream = stream;
  FSampleSize = stream->Info().sampleSize;
  // Eight buffers of a sample each must stay small, whatever a header says.
  if (FSampleSize <= 0 || FSampleSize > kMaxSampleSize) return false;
  FBufferSize = std::max(FSampleSize, kMinBufferSize);
  const std::vector<std::uint8_t> format = stream->ReadFormat();
  StopSimpleSound();
  FWaveOut = OpenWaveOut(format, std::move(notify));
  return FWaveOut != nullptr;
}

bool TAudioPlay::QueueBuffer() {
  if (!FWaveOut) return false;
  // One block: the header, then the data area.
  void* memory = std::calloc(1, sizeof(WaveHeader) + std::size_t(FBufferSize));
  if (!memory) return false;
  auto* header = static_cast<WaveHeader*>(memory);
  blocks_.insert(header);
  header->data = reinterpret_cast<std::uint8_t*>(header + 1);
  header->bufferLength = std::uint32_t(FBufferSize);
  header->user = reinterpret_cast<std::uintptr_t>(this);
  header->flags = kWaveHeaderDone;
  if (!FWaveOut->Prepare(*header)) {
    FreeBlock(header);
    return false;
  }
  bool written = false;
  const std::int32_t n = std::min<std::int64_t>(std::int64_t(FEndSample) - FNextSample, FBufferSize / FSampleSize);
  if (n > 0) {
    std::int32_t bytes = 0, samples = 0;
    if (FStream->Read(FNextSample, n, header->data, FBufferSize, bytes, samples) && samples == n) {
      header->bufferLength = std::uint32_t(bytes);
      FNextSample += n;
      written = FWaveOut->Write(*header);
    }
  }
  if (!written) {
    FWaveOut->Unprepare(*header);
    FreeBlock(header);
  }
  FPlaying = true;
  return true;
}

void TAudioPlay::BufferDone(WaveHeader* header) {
  // Only blocks of ours (a notice may come for a block already freed).
  if (!blocks_.contains(header)) return;
  if (FWaveOut) FWaveOut->Unprepare(*header);
  FreeBlock(header);
  if (FPlaying) QueueBuffer();
}

void TAudioPlay::FreeBlock(WaveHeader* header) {
  blocks_.erase(header);
  std::free(header);
}

void TAudioPlay::Stop() {
  if (!FWaveOut) return;
  FPlaying = false;
  FWaveOut->Reset();
  FWaveOut.reset();
}

}  // namespace orbuno
