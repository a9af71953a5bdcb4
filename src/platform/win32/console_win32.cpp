// The wide command line, and wide text for a console.
#include "platform/console.h"

#include <algorithm>
#include <io.h>

#include "platform/text.h"
#include "platform/win32/win32.h"

#include <shellapi.h>

namespace orbuno::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return {argv, argv + argc};  // out of memory: the ANSI ones are what there is
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(ToUtf8(win32::FromWide(wide[i], wcslen(wide[i]))));
  LocalFree(wide);
  return args;
}

void PrintText(std::FILE* stream, std::string_view text) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    std::fwrite(text.data(), 1, text.size(), stream);
    // The runtime keeps stderr's bytes too while it writes to a file or a
    // pipe; a message goes out when it is said, before what stdout holds.
    if (stream == stderr) std::fflush(stream);
    return;
  }
  // What the stream holds goes first.
  std::fflush(stream);
  const std::u16string wide = FromUtf8(text);
  for (std::size_t at = 0; at < wide.size();) {
    DWORD written = 0;
    const DWORD chunk = DWORD(std::min<std::size_t>(wide.size() - at, 16384));
    if (!WriteConsoleW(handle, win32::Wide(wide) + at, chunk, &written, nullptr) || written == 0) return;
    at += written;
  }
}

}  // namespace orbuno::platform
