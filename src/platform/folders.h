// Listing the files of a folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orbuno::platform {

// The names (without folder) of the files in `folder` whose names end in
// `extension` (".ini"; letter case ignored, as the system's patterns do), in
// the order the system lists them; folders are skipped. A folder that does not
// exist lists nothing; one that cannot be read throws IoError.
std::vector<std::u16string> ListFiles(std::u16string_view folder, std::u16string_view extension);

}  // namespace orbuno::platform
