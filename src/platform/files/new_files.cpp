// New files that go into place together or not at all.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files/interrupted.h"
#include "platform/files/new_file.h"
#include "platform/files/new_file_system.h"

namespace orbuno::platform {

namespace {

// What stands at `target`, kept under a second name beside it while the new
// file takes its place: a second link to it, or, on a volume without them,
// the file itself moved there. Empty when nothing stands there.
std::string KeepAside(const std::string& path, const std::string& target) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string kept = files::AsideName(target);
    if (files::LinkFile(target, kept)) return kept;
    if (errno == ENOENT) return {};
    if (errno == EEXIST) continue;
    if (files::RenameOver(target, kept)) return kept;
    break;
  }
  throw std::runtime_error("Cannot write file \"" + path + "\": " + std::strerror(errno));
}

}  // namespace

NewFiles::NewFiles() = default;

NewFiles::~NewFiles() {
  files_.clear();  // what was written aside goes
  for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder)
    committed_ ? files::Forget(folder->c_str()) : files::Undo(folder->c_str());
}

void NewFiles::MakeFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> missing;  // innermost first
  std::error_code error;
  for (fs::path path = files::SystemPath(folder); !path.empty() && !fs::exists(path, error); path = path.parent_path())
    missing.push_back(path);
  for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
    const files::InterruptsHeld held;  // until the folder is remembered
    if (!fs::create_directory(*path, error)) continue;
    folders_.push_back(files::PathText(*path));
    files::Remember(folders_.back().c_str(), nullptr, true);
  }
}

NewFile& NewFiles::Add(std::string path, AtLink link) { return files_.emplace_back(std::move(path), link); }

void NewFiles::Commit() {
  for (NewFile& file : files_) file.Close();
  // Each file but the last is undone by a step: what it replaced put back,
  // or, where nothing stood, the file removed.
  auto undo = [this](std::size_t i) { return backups_[i].empty() ? files_[i].target_.c_str() : backups_[i].c_str(); };
  std::size_t stepped = 0;
  try {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      NewFile& file = files_[i];
      if (i + 1 < files_.size()) {
        const files::InterruptsHeld held;  // until what is kept aside is remembered
        backups_.push_back(KeepAside(file.path_, file.target_));
        files::Remember(undo(i), backups_[i].empty() ? nullptr : file.target_.c_str());
        ++stepped;
      }
      file.Place();
    }
  } catch (...) {
    while (stepped > 0) files::Undo(undo(--stepped));
    throw;
  }
  for (std::size_t i = 0; i < stepped; ++i) {
    files::Forget(undo(i));
    if (!backups_[i].empty()) files::RunStepAnyLength(backups_[i].c_str(), nullptr, false);
  }
  committed_ = true;
}

}  // namespace orbuno::platform
