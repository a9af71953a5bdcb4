#include <algorithm>

#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/text.h"
#include "platform/win32/win32.h"

namespace orbuno::platform {

using win32::Wide;

void WriteFileAside(std::u16string_view path, const std::function<void(const FileWriter&)>& produce) {
  const std::u16string target(path);
  const std::u16string aside = target + u".orbuno-new";
  auto fail = [&](DWORD error) {
    DeleteFileW(Wide(aside));
    throw IoError("Cannot write file \"" + ToAnsi(target) + "\": " + win32::SystemErrorText(error));
  };
  HANDLE file = CreateFileW(Wide(aside), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    throw IoError("Cannot create file \"" + ToAnsi(target) + "\": " + win32::SystemErrorText(GetLastError()));
  DWORD error = 0;  // the first write error; later pieces are not written
  const FileWriter write = [&](std::string_view bytes) {
    for (size_t done = 0; done < bytes.size() && !error;) {
      const DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1u << 30));
      DWORD wrote = 0;
      if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr)) error = GetLastError();
      done += wrote;
    }
  };
  try {
    produce(write);
  } catch (...) {
    CloseHandle(file);
    DeleteFileW(Wide(aside));
    throw;
  }
  if (!error && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && !error) error = GetLastError();
  if (!error && !MoveFileExW(Wide(aside), Wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = GetLastError();
  if (error) fail(error);
}

}  // namespace orbuno::platform
