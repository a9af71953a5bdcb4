// What writing a file aside asks of the operating system; one half for
// POSIX, one for Windows. Errors are left in errno.
#pragma once

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/new_file.h"

namespace orbuno::platform::files {

// The characters that end a folder's part of a path. Each module that links
// this code has its own (a constant, not a shared global).
#ifdef _WIN32
constexpr const char* kPathSeparators = "\\/:";
#else
constexpr const char* kPathSeparators = "/";
#endif

std::uint64_t ProcessId();

// A name no one guesses for a file beside `path`, in its folder.
std::string AsideName(const std::string& path);

// Creates the file only where nothing stands: an existing file or link of
// that name is never opened. A descriptor, or -1.
int CreateExclusively(const std::string& name);

bool WriteAll(int descriptor, std::string_view bytes);

bool CloseFile(int descriptor);

// Gives the new file the owner, group and permissions (without set-id bits)
// of the regular file at `replaced`, as far as the system lets this user:
// an owner it cannot give stays this user's, and a group it cannot give
// gets no more than others may. Nothing where no regular file stands, and
// nothing on Windows. False, with errno, when the permissions cannot be set.
bool KeepOwnerAndMode(int descriptor, const std::string& replaced);

// Replaces what stands at `to` (a link itself, not its target).
bool RenameOver(const std::string& from, const std::string& to);

// A second name for the file at `from` (not a link's target), where the
// system and the volume allow one.
bool LinkFile(const std::string& from, const std::string& to);

// One step that undoes a file (see interrupted.h); safe within a signal
// handler.
void RunStep(const char* path, const char* restore, bool folder);
// The same outside a signal handler, for a path of any length the system
// takes (reached from its folder).
void RunStepAnyLength(const char* path, const char* restore, bool folder);

// While it lives, the signals that interrupt a tool wait in this thread.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t previous_;
#endif
};

// The file a new one at `path` replaces: the path itself, or where a link
// there leads when it is written through.
std::string WrittenFile(const std::string& path, AtLink link);

// A path as these files name it (UTF-8 on Windows) as the standard
// library's, and back.
std::filesystem::path SystemPath(const std::string& path);
std::string PathText(const std::filesystem::path& path);

}  // namespace orbuno::platform::files
