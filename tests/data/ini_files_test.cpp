// Rules for every INI file that ships: Windows line ends kept byte for byte,
// no byte-order mark, a comment first, nothing the reader would skip, and
// values the plug-in can decode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data_dir.h"
#include "ini_file.h"
#include "utf8.h"

namespace orbuno::datatest {
namespace {

std::vector<std::filesystem::path> IniFiles() {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataDir())) {
        if (entry.path().extension() == ".ini") paths.push_back(entry.path());
    }
    std::ranges::sort(paths);
    return paths;
}

// The offset of the first CR or LF that is not part of a CR LF pair.
std::size_t FirstLoneLineBreak(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool loneLf = bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
        const bool loneCr = bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n');
        if (loneLf || loneCr) return i;
    }
    return std::string::npos;
}

class DataIniFile : public testing::TestWithParam<std::filesystem::path> {
protected:
    std::string bytes = ReadBytes(GetParam());
    IniFile ini = ParseIni(bytes);
};

TEST_P(DataIniFile, HasCrLfLineEndsAndNoByteOrderMark) {
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    EXPECT_EQ(FirstLoneLineBreak(bytes), std::string::npos) << "a CR or LF that is not part of CR LF";
}

TEST_P(DataIniFile, StartsWithACommentLine) { EXPECT_TRUE(ini.firstLine.starts_with(";")) << ini.firstLine; }

TEST_P(DataIniFile, EveryLineIsWellFormedAndNoNameRepeats) {
    EXPECT_TRUE(ini.malformedLines.empty()) << "first malformed line: " << ini.malformedLines.front();
    std::set<std::string> sections;
    for (const IniSection& section : ini.sections) {
        EXPECT_TRUE(sections.insert(section.name).second) << "section repeats: " << section.name;
        EXPECT_TRUE(std::ranges::all_of(section.name, [](char c) { return c >= 'A' && c <= 'Z'; })) << section.name;
        std::set<std::string> keys;
        for (const auto& [key, value] : section.entries) {
            EXPECT_TRUE(keys.insert(key).second) << "[" << section.name << "] key repeats: " << key;
        }
    }
}

TEST_P(DataIniFile, EveryValueIsNonEmptyUtf8WithinTheReadLimit) {
    for (const IniSection& section : ini.sections) {
        for (const auto& [key, value] : section.entries) {
            EXPECT_FALSE(value.empty()) << "[" << section.name << "] " << key;
            EXPECT_TRUE(IsValidUtf8(value)) << "[" << section.name << "] " << key;
            EXPECT_LE(value.size(), 2047u) << "[" << section.name << "] " << key;
        }
    }
}

std::string TestName(const testing::TestParamInfo<std::filesystem::path>& info) {
    std::string name = std::filesystem::relative(info.param, DataDir()).replace_extension().string();
    std::ranges::replace_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Shipped, DataIniFile, testing::ValuesIn(IniFiles()), TestName);

}  // namespace
}  // namespace orbuno::datatest
