/*
 * Lists the names of the plain files in one folder that match `*` followed by the given extension,
 * using FindFirstFileW and FindNextFileW. Directories are skipped, and bare names are returned,
 * not full paths.
 */
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/win32/win32.h"

namespace orbuno::platform {

std::vector<std::u16string> ListFiles(std::u16string_view folder, std::u16string_view extension) {
  std::u16string pattern(folder);
  if (!pattern.empty() && pattern.back() != u'\\' && pattern.back() != u'/') pattern += u'\\';
  pattern += u'*';
  pattern += extension;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(win32::Wide(pattern), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A missing folder or no match gives an empty list; any other error throws.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES) return {};
    throw FileError("Cannot read the folder", folder, win32::SystemErrorWideText(error));
  }
  std::vector<std::u16string> names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      names.push_back(win32::FromWide(found.cFileName, wcslen(found.cFileName)));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

}  // namespace orbuno::platform
