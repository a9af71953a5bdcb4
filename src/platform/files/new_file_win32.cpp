// Writing files aside: the Windows half. Paths are UTF-8 and reach the
// system as wide text, so that any name and any length it takes serve (the
// ANSI calls lose what the code page lacks and stop at 260 characters).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/files/interrupted.h"
#include "platform/files/new_file_system.h"

namespace orbuno::platform {

namespace {

// A UTF-8 path as the system's wide calls take it.
std::wstring Widen(const std::string& path) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  return wide;
}

std::optional<BY_HANDLE_FILE_INFORMATION> Identity(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file, &information) == 0) return std::nullopt;
  return information;
}

// The volume and index of the file at `path`, links followed; nothing where
// there is none. Opened without any access, nothing is read or written.
std::optional<BY_HANDLE_FILE_INFORMATION> Identity(const wchar_t* path) {
  HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto information = Identity(file);
  CloseHandle(file);
  return information;
}

bool Same(const std::optional<BY_HANDLE_FILE_INFORMATION>& one, const std::optional<BY_HANDLE_FILE_INFORMATION>& other) {
  return one && other && one->dwVolumeSerialNumber == other->dwVolumeSerialNumber &&
         one->nFileIndexHigh == other->nFileIndexHigh && one->nFileIndexLow == other->nFileIndexLow;
}

}  // namespace

namespace files {

std::uint64_t ProcessId() { return GetCurrentProcessId(); }

int CreateExclusively(const std::string& name) {
  return _wopen(Widen(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30));
    const int written = _write(descriptor, bytes.data(), static_cast<unsigned>(chunk));
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool CloseFile(int descriptor) { return _close(descriptor) == 0; }

bool KeepOwnerAndMode(int, const std::string&) { return true; }

bool LinkFile(const std::string& from, const std::string& to) {
  if (CreateHardLinkW(Widen(to).c_str(), Widen(from).c_str(), nullptr) != 0) return true;
  const DWORD error = GetLastError();
  errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
          : error == ERROR_ALREADY_EXISTS                                ? EEXIST
                                                                         : EPERM;
  return false;
}

// Allocates: Windows runs no step within a signal handler.
void RunStep(const char* path, const char* restore, bool folder) {
  const std::wstring name = Widen(path);
  if (restore != nullptr) {
    MoveFileExW(name.c_str(), Widen(restore).c_str(), MOVEFILE_REPLACE_EXISTING);
    DeleteFileW(name.c_str());  // still there when both were names of one file
  } else if (folder) {
    RemoveDirectoryW(name.c_str());
  } else {
    DeleteFileW(name.c_str());
  }
}

void RunStepAnyLength(const char* path, const char* restore, bool folder) { RunStep(path, restore, folder); }

InterruptsHeld::InterruptsHeld() {}
InterruptsHeld::~InterruptsHeld() {}

bool RenameOver(const std::string& from, const std::string& to) {
  if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

// A link at the path is replaced.
std::string WrittenFile(const std::string& path, AtLink) { return path; }

std::filesystem::path SystemPath(const std::string& path) { return Widen(path); }

std::string PathText(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace files

std::optional<std::string> NotAFileTarget(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is a folder";
  // Devices (NUL, CON, COM1) and pipes are told by the type of a handle
  // opened without any access.
  HANDLE file =
      CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  if (type == FILE_TYPE_CHAR) return "it is a device";
  if (type == FILE_TYPE_PIPE) return "it is a pipe";
  return std::nullopt;
}

bool SameFile(const wchar_t* first, const wchar_t* second) { return Same(Identity(first), Identity(second)); }

bool IsStandardInput(const wchar_t* path) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  return input != nullptr && input != INVALID_HANDLE_VALUE && GetFileType(input) == FILE_TYPE_DISK &&
         Same(Identity(input), Identity(path));
}

std::optional<std::string> NotAFileTarget(const std::string& path) { return NotAFileTarget(Widen(path).c_str()); }

bool SameFile(const std::string& first, const std::string& second) {
  return SameFile(Widen(first).c_str(), Widen(second).c_str());
}

bool IsStandardInput(const std::string& path) { return IsStandardInput(Widen(path).c_str()); }

// Windows tells a console program of Ctrl+C in a thread of its own, with
// the file still open in another; that is left to the system.
void RemoveTemporariesOnInterrupt() {}

}  // namespace orbuno::platform
