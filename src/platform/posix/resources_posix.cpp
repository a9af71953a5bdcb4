// The library's named bitmaps, embedded at build time from the same files the
// Windows resource script compiles (see cmake/EmbedResources.cmake).
#include "platform/resources.h"

#include <string_view>

namespace orbuno::platform {

namespace {

struct Resource {
  std::string_view name;
  std::span<const std::uint8_t> bitmapFile;  // a .bmp file: a 14-byte header, then the packed bitmap
};

#include "orbuno_resources.inc"

constexpr std::size_t kBitmapFileHeader = 14;

}  // namespace

std::span<const std::uint8_t> ResourceBitmapBytes(std::string_view name) {
  for (const Resource& resource : kResources)
    if (resource.name == name && resource.bitmapFile.size() > kBitmapFileHeader)
      return resource.bitmapFile.subspan(kBitmapFileHeader);
  return {};
}

}  // namespace orbuno::platform
