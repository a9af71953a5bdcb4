// The settings block on disk, between runs of the host: one `name=value` per
// line (the same form `orbuno-host settings` prints), UTF-8, CR and LF in
// values written as \r and \n and a backslash as \\. Lines starting with ";"
// are comments. A UTF-8 byte-order mark at the start is passed over.
#pragma once

#include <stdexcept>
#include <string>

#include "host.h"

namespace orbuno::host {

class SettingsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string FormatSettings(const SettingsRecord& record);
// Parses the text into a cleared block and returns how many settings it
// held; throws SettingsFileError naming the line at fault, and leaves the
// block as it was then.
std::size_t ParseSettings(const std::string& text, SettingsBlock& block);
// Applies one "name=value" (value unescaped as above); throws SettingsFileError.
void SetSetting(SettingsBlock& block, const std::string& assignment);

// A missing file is a fresh block. Returns whether the file held a setting
// (false for a missing or empty one). Throws SettingsFileError for a corrupt one.
bool LoadSettingsFile(const std::string& path, SettingsBlock& block);
void SaveSettingsFile(const std::string& path, const SettingsBlock& block);

}  // namespace orbuno::host
