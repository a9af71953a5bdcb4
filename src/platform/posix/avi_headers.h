// The stream headers of an AVI file (the hdrl list), read as they are stored,
// so that scale, rate, start, length, sample size, frame rectangle and the
// formats come to the player exactly. Internal to the POSIX backend.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/avi.h"

namespace orbuno::platform::avi_headers {

struct Stream {
  AviStreamInfo info;
  std::vector<std::uint8_t> format;  // the strf chunk
};

struct Headers {
  std::vector<Stream> streams;  // in the file's order
};

// Reads the headers from the start of a file's bytes (the whole file or at
// least its header list). False with a reason when they are not an AVI
// file's headers.
bool Parse(std::span<const std::uint8_t> bytes, Headers& headers, std::string& why);

// Reads the headers of a file by its name; reads no more than the header list.
bool ReadFile(const std::string& path, Headers& headers, std::string& why);

}  // namespace orbuno::platform::avi_headers
