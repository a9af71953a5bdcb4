#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orbuno::datatest {

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // key, value; in file order

    // The value of a key, its name compared without regard to case.
    std::optional<std::string> Find(std::string_view key) const;
};

// An INI file as the plug-in reads it: "[name]" opens a section, "key=value"
// (blanks around "=" trimmed) gives a value, ";" starts a comment line.
struct IniFile {
    std::string firstLine;
    std::vector<IniSection> sections;
    std::vector<int> malformedLines;  // 1-based numbers of lines that are none of the above

    const IniSection* Find(std::string_view section) const;
};

bool EqualsNoCase(std::string_view a, std::string_view b);

IniFile ParseIni(std::string_view text);
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace orbuno::datatest
