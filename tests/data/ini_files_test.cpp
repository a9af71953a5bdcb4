// Rules for every INI file that ships: Windows line ends kept byte for byte,
// no byte-order mark, a comment first, nothing the reader would skip, and
// values the plug-in can decode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "data_dir.h"
#include "engine/IniFile.h"
#include "engine/Utf8.h"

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

// The number of CR LF lines that are neither blank nor a comment: each one
// should be a section header or a key line the reader keeps.
std::size_t ContentLines(std::string_view bytes) {
    std::size_t count = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = std::min(bytes.find("\r\n", start), bytes.size());
        const std::string_view line = bytes.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t");
        count += first != std::string_view::npos && line[first] != ';';
        start = end + 2;
    }
    return count;
}

// The lines the reader took in: one per section and one per key line.
std::size_t ReadLines(const engine::IniFile& ini) {
    std::size_t count = ini.Sections().size();
    for (const engine::IniSection& section : ini.Sections()) count += section.Entries().size();
    return count;
}

std::string Where(const engine::IniSection& section, std::string_view key) {
    return "[" + std::string(section.Name()) + "] " + std::string(key);
}

class DataIniFile : public testing::TestWithParam<std::filesystem::path> {
protected:
    std::string bytes = ReadBytes(GetParam());
    engine::IniFile ini = engine::IniFile::Parse(bytes);
};

TEST_P(DataIniFile, HasCrLfLineEndsAndNoByteOrderMark) {
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    EXPECT_EQ(FirstLoneLineBreak(bytes), std::string::npos) << "a CR or LF that is not part of CR LF";
}

TEST_P(DataIniFile, StartsWithACommentLine) { EXPECT_TRUE(ini.FirstLine().starts_with(";")) << ini.FirstLine(); }

// The reader skips a key before the first section or without a name, and
// carries a repeated section header on into the earlier section; names
// compare without regard to case.
TEST_P(DataIniFile, EveryLineIsWellFormedAndNoNameRepeats) {
    EXPECT_EQ(ReadLines(ini), ContentLines(bytes)) << "lines the reader skips, or a section header that repeats";
    for (const engine::IniSection& section : ini.Sections()) {
        EXPECT_TRUE(std::ranges::all_of(section.Name(), [](char c) { return c >= 'A' && c <= 'Z'; })) << section.Name();
        std::unordered_set<std::string_view, engine::FoldedHash, engine::FoldedEqual> keys;
        for (const engine::IniEntry& entry : section.Entries()) {
            EXPECT_TRUE(entry.value.has_value()) << Where(section, entry.name) << " has no \"=\"";
            EXPECT_TRUE(keys.insert(entry.name).second) << Where(section, entry.name) << " repeats";
        }
    }
}

TEST_P(DataIniFile, EveryValueIsNonEmptyUtf8WithinTheReadLimit) {
    for (const engine::IniSection& section : ini.Sections()) {
        for (const engine::IniEntry& entry : section.Entries()) {
            const std::string_view value = entry.value.value_or("");
            EXPECT_FALSE(value.empty()) << Where(section, entry.name);
            EXPECT_FALSE(engine::DecodeUtf8Strict(value).empty()) << Where(section, entry.name) << " is not UTF-8";
            EXPECT_LE(value.size(), engine::IniFile::kMaxValueLength) << Where(section, entry.name);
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
