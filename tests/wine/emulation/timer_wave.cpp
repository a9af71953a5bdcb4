// The Windows calls the ball makes while it plays a clip, without the plug-in:
// a periodic multimedia timer whose callback posts a tick to a window, and
// wave output whose notices come to a message-only window. Each pass plays
// 1.2 s of a 16-bit mono chime at 11025 Hz in 100 ms blocks with a 100 ms
// timer beside it, as the ball's clip does, then kills the timer and closes
// the device. Prints "pass N" after each pass and "done" at the end.
//
// Usage: timer_wave.exe MODE PASSES   MODE: timer | wave | both | threads
//   timer    the timer alone (what a silent ball does)
//   wave     the wave output alone
//   both     the two together (what a ball with sound does)
//   threads  a thread started and waited for, PASSES times (no timer, no wave)
// Exit status: 0 every pass ran; 1 a call failed; 2 usage.
#include <windows.h>
#include <mmsystem.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr UINT kTick = WM_APP + 1;
constexpr int kRate = 11025;
constexpr int kBlocks = 12;                  // 1.2 s
constexpr int kBlockSamples = kRate / 10;    // 100 ms

int ticks = 0;
int blocksDone = 0;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kTick) {
    ++ticks;
    return 0;
  }
  if (message == MM_WOM_DONE) {
    ++blocksDone;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void CALLBACK TimerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  PostMessageW(reinterpret_cast<HWND>(user), kTick, 0, 0);
}

DWORD WINAPI Nothing(void*) { return 0; }

// Delivers what came to the thread's windows, then waits at most 10 ms for more.
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
}

bool Pass(HWND window, bool timer, bool wave) {
  ticks = 0;
  blocksDone = 0;
  UINT id = 0;
  if (timer) {
    id = timeSetEvent(100, 0, TimerProc, reinterpret_cast<DWORD_PTR>(window),
                      TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    if (!id) return std::puts("timeSetEvent failed"), false;
  }
  HWAVEOUT device = nullptr;
  std::vector<short> samples(kBlocks * kBlockSamples);
  std::vector<WAVEHDR> headers(kBlocks);
  if (wave) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kRate * 2;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW) !=
        MMSYSERR_NOERROR)
      return std::puts("waveOutOpen failed"), false;
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = short(8000 * std::sin(i * 0.2));
    for (int b = 0; b < kBlocks; ++b) {
      WAVEHDR& header = headers[b];
      header.lpData = reinterpret_cast<LPSTR>(&samples[b * kBlockSamples]);
      header.dwBufferLength = kBlockSamples * 2;
      waveOutPrepareHeader(device, &header, sizeof header);
      waveOutWrite(device, &header, sizeof header);
    }
  }
  const DWORD start = GetTickCount();
  bool done = false;
  while (!(done = (!timer || ticks >= kBlocks) && (!wave || blocksDone >= kBlocks)) &&
         GetTickCount() - start < 20000)
    Pump();
  if (timer) timeKillEvent(id);
  if (wave) {
    waveOutReset(device);
    for (WAVEHDR& header : headers) waveOutUnprepareHeader(device, &header, sizeof header);
    waveOutClose(device);
  }
  if (!done) std::printf("pass timed out: %d ticks, %d blocks\n", ticks, blocksDone);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: timer_wave.exe timer|wave|both|threads PASSES";
  if (argc != 3) return std::puts(usage), 2;
  const char* mode = argv[1];
  const int passes = std::atoi(argv[2]);
  const bool threads = std::strcmp(mode, "threads") == 0;
  const bool timer = std::strcmp(mode, "timer") == 0 || std::strcmp(mode, "both") == 0;
  const bool wave = std::strcmp(mode, "wave") == 0 || std::strcmp(mode, "both") == 0;
  if (!(threads || timer || wave) || passes <= 0) return std::puts(usage), 2;
  setvbuf(stdout, nullptr, _IONBF, 0);

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TimerWave";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowW(L"TimerWave", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
  if (!window) return std::puts("CreateWindow failed"), 1;

  for (int pass = 1; pass <= passes; ++pass) {
    if (threads) {
      HANDLE thread = CreateThread(nullptr, 0, Nothing, nullptr, 0, nullptr);
      if (!thread) return std::puts("CreateThread failed"), 1;
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    } else if (!Pass(window, timer, wave)) {
      return 1;
    }
    std::printf("pass %d\n", pass);
  }
  DestroyWindow(window);
  std::puts("done");
  return 0;
}
