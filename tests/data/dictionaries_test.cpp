/*
 * Checks the dictionaries shipped in the data folder's dict directory with the engine's own reader
 * and checker. Every one must pass CheckDictionary, the standard one must hold at least twenty
 * answers in both ENGLISH and RUSSIAN, and no answer value may appear twice within a section.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data_dir.h"
#include "engine/Dictionary.h"
#include "engine/IniFile.h"

namespace orbuno::datatest {
namespace {

// Only the dict folder itself is scanned, not its subfolders, and directory_iterator gives no set
// order, so failures may be reported for the files in any order.
std::vector<std::filesystem::path> Dictionaries() {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(DataDir() / "dict")) {
        if (entry.path().extension() == ".ini") paths.push_back(entry.path());
    }
    return paths;
}

TEST(Dictionaries, EveryShippedDictionaryIsValid) {
    const auto paths = Dictionaries();
    ASSERT_GE(paths.size(), 2u) << "the standard dictionary and at least one more";
    for (const auto& path : paths) {
        const engine::DictionaryCheck check = engine::CheckDictionary(ReadBytes(path));
        EXPECT_TRUE(check.valid) << path << ": " << check.Reason();
    }
}

TEST(Dictionaries, StandardDictionaryHasTwentyAnswersInEnglishAndRussian) {
    const engine::IniFile ini = engine::IniFile::Parse(ReadBytes(DataDir() / "dict" / "Standard.ini"));
    for (const char* language : {"ENGLISH", "RUSSIAN"}) EXPECT_GE(engine::ReadCount(ini, language), 20) << language;
}

TEST(Dictionaries, NoAnswerRepeatsWithinALanguage) {
    for (const auto& path : Dictionaries()) {
        const engine::IniFile ini = engine::IniFile::Parse(ReadBytes(path));
        for (const engine::IniSection& section : ini.Sections()) {
            std::set<std::string_view> seen;
            for (const engine::IniEntry& entry : section.Entries()) {
                // Every entry except the count key, matched without regard to case, is an answer;
                // a key line without "=" has no value and counts as the empty text, so two such
                // lines in one section also count as a repeat.
                const bool isAnswer = !engine::FoldedEqual{}(entry.name, engine::kCountKey);
                EXPECT_TRUE(!isAnswer || seen.insert(entry.value.value_or("")).second)
                    << path << " [" << section.Name() << "] " << entry.name;
            }
        }
    }
}

}  // namespace
}  // namespace orbuno::datatest
