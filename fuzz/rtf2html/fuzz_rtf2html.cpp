// libFuzzer target: the RTF reader and the whole conversion, pictures included.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "rtf2html/RtfToHtml.h"

namespace {

namespace fs = std::filesystem;

// Picture files go to a folder of this process, emptied after each input.
const fs::path& PictureFolder() {
  static const fs::path folder = fs::temp_directory_path() / ("rtf2html-fuzz-" + std::to_string(getpid()));
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orbuno::rtf2html;
  const std::string_view rtf(reinterpret_cast<const char*>(data), size);
  try {
    TRtfDocument document;
    document.Parse(rtf);
    if (const TRtfGroup* header = document.Header()) (void)header->AsString();
  } catch (const EConvertError&) {
  }
  try {
    (void)ConvertRtfToHtml(rtf, PictureFolder().string(), "img");
  } catch (const EConvertError&) {
  }
  std::error_code ignored;
  fs::remove_all(PictureFolder(), ignored);
  return 0;
}
