#include <algorithm>
#include <cstdio>

#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/files/new_file.h"
#include "platform/text.h"
#include "platform/win32/win32.h"

namespace orbuno::platform {

using win32::Wide;

namespace {

// True when the existing file at `target` is one the user could not open
// for writing: marked read-only, or denied to them.
bool ReadOnly(const std::u16string& target) {
  const DWORD attributes = GetFileAttributesW(Wide(target));
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (attributes & FILE_ATTRIBUTE_READONLY) return true;
  HANDLE file = CreateFileW(Wide(target), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_ACCESS_DENIED;
}

// A short name of its own in the target's folder, whatever the target's name.
std::u16string AsideName(const std::u16string& target, unsigned attempt) {
  const size_t slash = target.find_last_of(u"\\/:");
  char name[32];
  std::snprintf(name, sizeof name, "~orbuno-%08lX.tmp",
                static_cast<unsigned long>((GetTickCount() * 2654435761u) ^ (GetCurrentProcessId() << 16) ^ attempt));
  return target.substr(0, slash == std::u16string::npos ? 0 : slash + 1) + FromAnsi(name);
}

// A new file under a name of its own (`aside`) beside `target`, made only
// where nothing stands; throws IoError when the folder takes none.
HANDLE CreateAside(const std::u16string& target, std::u16string& aside) {
  HANDLE file = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    aside = AsideName(target, attempt);
    file = CreateFileW(Wide(aside), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE)
    throw FileError("Cannot create file", target, win32::SystemErrorWideText(GetLastError()));
  return file;
}

}  // namespace

void CheckTarget(std::u16string_view path, std::initializer_list<std::u16string_view> inputs) {
  const std::u16string target(path);
  if (const std::optional<std::string> refused = NotAFileTarget(Wide(target)))
    throw FileError("Cannot write file", target, FromAnsi(*refused));
  // The system's own words, in the user's language.
  if (ReadOnly(target))
    throw FileError("Cannot write file", target, win32::SystemErrorWideText(ERROR_ACCESS_DENIED));
  for (const std::u16string_view input : inputs)
    if (SameFile(Wide(target), Wide(std::u16string(input))))
      throw FileError("Cannot write file", target, u"it is the input \"" + std::u16string(input) + u"\"");
  // Whether its folder is there and takes a new file is told honestly by
  // making one there, as the write will, and removing it.
  std::u16string aside;
  CloseHandle(CreateAside(target, aside));
  DeleteFileW(Wide(aside));
}

void WriteFileAside(std::u16string_view path, const std::function<void(const FileWriter&)>& produce) {
  const std::u16string target(path);
  CheckTarget(target);
  std::u16string aside;
  HANDLE file = CreateAside(target, aside);
  auto fail = [&](DWORD error) {
    DeleteFileW(Wide(aside));
    throw FileError("Cannot write file", target, win32::SystemErrorWideText(error));
  };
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
