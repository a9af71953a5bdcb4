/*
 * Lists the regular files in one folder whose names end in a given extension, compared without
 * regard to case. A folder that is missing or is not a folder gives an empty list; any other
 * failure to open it throws IoError.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace orbuno::platform {

std::vector<std::u16string> ListFiles(std::u16string_view folder, std::u16string_view extension) {
  const std::string path = ToAnsi(folder);
  DIR* dir = ::opendir(path.c_str());
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    throw IoError("Cannot read the folder \"" + path + "\": " + std::strerror(errno));
  }
  const std::u16string wanted = ToUpper(extension);
  std::vector<std::u16string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::u16string name = FromAnsi(entry->d_name);
    // Names shorter than the extension are skipped. No dot is added, so ".TXT" matches "a.txt",
    // and "TXT" alone would also match "atxt".
    if (name.size() < wanted.size() || ToUpper(name.substr(name.size() - wanted.size())) != wanted) continue;
    std::string full = path;
    if (!full.empty() && full.back() != '/') full += '/';
    full += entry->d_name;
    struct stat info;
    if (::stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace orbuno::platform
