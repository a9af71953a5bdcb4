// Output files written aside under a name of their own and renamed into
// place, and what may stand where one is written. A path is a string of
// the system's bytes on POSIX and of UTF-8 on Windows, which reaches the
// system as wide text: any name, of any length the system takes.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace orbuno::platform {

// Why no file may be written at `path`, or nothing when it may: nothing
// stands there, or a regular file does. A folder, a device, a pipe or a
// socket (or, on POSIX, a link to one) is never replaced; the reason reads
// "it is a folder", "it is a device", ... Only asks the system what stands
// there: nothing is opened that could block or act (a FIFO, a tape).
std::optional<std::string> NotAFileTarget(const std::string& path);

// Whether both paths name one existing file, links followed: the same
// device and inode (on Windows the same volume and file index), whatever
// the names, a hard link's included.
bool SameFile(const std::string& first, const std::string& second);

// Whether `path` names the file that standard input reads, links followed
// (on Windows: a file, never a console or a pipe).
bool IsStandardInput(const std::string& path);

#ifdef _WIN32
std::optional<std::string> NotAFileTarget(const wchar_t* path);
bool SameFile(const wchar_t* first, const wchar_t* second);
bool IsStandardInput(const wchar_t* path);
#endif

// What a new file does to a link at its path (POSIX; on Windows the link is
// always replaced).
enum class AtLink {
  kReplace,       // the link is replaced, what it leads to left alone
  kWriteThrough,  // a link to a regular file: that file is replaced, the
                  // link stays (a user who names a link means its file)
};

// A file written aside, never through what stands at its path already:
// made exclusively (an existing file or link of that name is never opened)
// under a short name of its own in the folder of the file it replaces
// (".orbuno-XXXXXXXX.tmp", so any name the folder allows serves as `path`,
// and any path the system takes), with the permissions a new file gets
// there, written in pieces, and renamed onto it by Commit (a link at
// `path` as `link` says). A regular file it replaces lends it its
// owner, group and permissions first, as far as the system allows (see
// KeepOwnerAndMode in new_file_system.h). What it replaces is a regular
// file or nothing: what NotAFileTarget refuses throws at once. A link that
// leads nowhere is replaced. Destroyed uncommitted, it removes what it
// wrote, and so does a tool interrupted meanwhile (see interrupted.h).
// Failures throw std::runtime_error naming `path` and the reason.
class NewFile {
 public:
  explicit NewFile(std::string path, AtLink link = AtLink::kReplace);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void Write(std::string_view bytes);
  // Ends the writing: the bytes are in the file aside, no descriptor stays
  // open. Commit does it too.
  void Close();
  void Commit();

 private:
  friend class NewFiles;
  void Place();  // renames the closed file into place

  std::string path_;    // as the caller named it, for messages
  std::string target_;  // the file replaced: `path_`, or where its links lead
  std::string temporary_;
  int descriptor_ = -1;
};

// New files that go into place together or not at all, as a page and its
// pictures: each is written aside and closed as it comes; Commit puts them
// all in place, or, should one fail, puts back what they replaced and
// removes what was not there. Folders made for them are removed again when
// they do not go into place (should the folders still be empty). Destroyed
// uncommitted, nothing of it is left; a tool interrupted meanwhile, or
// while it commits, likewise leaves the files as they were.
class NewFiles {
 public:
  NewFiles();
  ~NewFiles();
  NewFiles(const NewFiles&) = delete;
  NewFiles& operator=(const NewFiles&) = delete;

  // Makes what is missing of `folder`, where it can (a folder that cannot
  // be made shows when a file is added there).
  void MakeFolder(const std::string& folder);
  NewFile& Add(std::string path, AtLink link = AtLink::kReplace);
  void Commit();

 private:
  std::deque<NewFile> files_;
  std::deque<std::string> backups_;  // while committing: what each file replaces, kept aside
  std::deque<std::string> folders_;  // made here, outermost first
  bool committed_ = false;
};

}  // namespace orbuno::platform
