// The headless wave-out device, seen from tests and tools: it plays written
// buffers at the format's byte rate on the window system's clock, and can
// keep what it played.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbuno::platform {
class Control;
}

namespace orbuno::platform::headless {

// A message sent to a control's window, as the call-window hook sees it.
inline constexpr unsigned kMessageSize = 5;
inline constexpr unsigned kMessagePaint = 15;
void SendWindowMessage(Control& control, unsigned message);

struct WaveWrite {
  std::uint32_t bytes = 0;
  std::uint64_t at = 0;  // clock milliseconds
};

// Buffers written to wave devices since the last clear, in order.
const std::vector<WaveWrite>& WaveWrites();
// Every byte the devices played (not those reset before their turn came).
const std::vector<std::uint8_t>& WavePlayed();
void ClearWaveLog();
// Wave devices open now.
int OpenWaveDevices();

// Writes what the devices played to a WAV file with the format of the first
// device opened, each time a device closes. An empty path stops it.
void RecordWaveOut(const std::string& path);
// Why the recording could not be written (the first failure since
// RecordWaveOut); empty while it could.
const std::string& WaveRecordError();

}  // namespace orbuno::platform::headless
