#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data_dir.h"
#include "dictionary_rules.h"
#include "ini_file.h"

namespace orbuno::datatest {
namespace {

std::vector<std::filesystem::path> Dictionaries() {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(DataDir() / "dict")) {
        if (entry.path().extension() == ".ini") paths.push_back(entry.path());
    }
    return paths;
}

struct RuleCase {
    const char* name;
    const char* text;
    bool valid;
};

// The checker below guards the shipped dictionaries, so it must itself catch
// every kind of fault the plug-in rejects.
TEST(DictionaryRules, TellValidFromInvalidFiles) {
    const RuleCase cases[] = {
        {"minimal", "; c\r\n[ENGLISH]\r\nCount=1\r\nStr1=Yes\r\n", true},
        {"empty first line", "\r\n[ENGLISH]\r\nCount=1\r\nStr1=Yes\r\n", true},
        {"first line is the header", "[ENGLISH]\r\nCount=1\r\nStr1=Yes\r\n", false},
        {"byte-order mark before the header", "\xEF\xBB\xBF[ENGLISH]\r\nCount=1\r\nStr1=Yes\r\n", true},
        {"no ENGLISH", "; c\r\n[RUSSIAN]\r\nCount=1\r\nStr1=Da\r\n", false},
        {"Count 0 alone", "; c\r\n[ENGLISH]\r\nCount=0\r\n", true},
        {"Count not a number", "; c\r\n[ENGLISH]\r\nCount=abc\r\nStr1=Yes\r\n", false},
        {"hexadecimal Counts", "; c\r\n[ENGLISH]\r\nCount=0x2\r\nStr1=a\r\nStr2=b\r\n[GERMAN]\r\nCount=$2\r\nStr1=a\r\nStr2=b\r\n", true},
        {"names in other case", "; c\r\n[english]\r\ncount=2\r\nstr1=a\r\nSTR2=b\r\n", true},
        {"leading zero", "; c\r\n[ENGLISH]\r\nCount=1\r\nStr01=Yes\r\n", false},
        {"Count too small", "; c\r\n[ENGLISH]\r\nCount=1\r\nStr1=a\r\nStr2=b\r\n", false},
        {"extra key elsewhere", "; c\r\n[ENGLISH]\r\nCount=1\r\nStr1=a\r\n[RUSSIAN]\r\nCount=1\r\nStr1=a\r\nNote=b\r\n", false},
        {"gap elsewhere", "; c\r\n[ENGLISH]\r\nCount=1\r\nStr1=a\r\n[RUSSIAN]\r\nCount=2\r\nStr1=a\r\nStr3=b\r\n", false},
        {"no Count elsewhere", "; c\r\n[ENGLISH]\r\nCount=1\r\nStr1=a\r\n[RUSSIAN]\r\nStr1=a\r\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(DictionaryFault(c.text).empty(), c.valid) << c.name << ": " << DictionaryFault(c.text);
}

TEST(Dictionaries, EveryShippedDictionaryIsValid) {
    const auto paths = Dictionaries();
    ASSERT_GE(paths.size(), 2u) << "the standard dictionary and at least one more";
    for (const auto& path : paths) EXPECT_EQ(DictionaryFault(ReadBytes(path)), "") << path;
}

TEST(Dictionaries, StandardDictionaryHasTwentyAnswersInEnglishAndRussian) {
    const IniFile ini = ParseIni(ReadBytes(DataDir() / "dict" / "Standard.ini"));
    for (const char* language : {"ENGLISH", "RUSSIAN"}) {
        const IniSection* section = ini.Find(language);
        ASSERT_NE(section, nullptr) << language;
        EXPECT_GE(section->entries.size(), 21u) << language << ": Count and at least 20 answers";
    }
}

TEST(Dictionaries, NoAnswerRepeatsWithinALanguage) {
    for (const auto& path : Dictionaries()) {
        for (const IniSection& section : ParseIni(ReadBytes(path)).sections) {
            std::set<std::string> seen;
            for (const auto& [key, value] : section.entries) {
                const bool isAnswer = !EqualsNoCase(key, "Count");
                EXPECT_TRUE(!isAnswer || seen.insert(value).second) << path << " [" << section.name << "] " << key;
            }
        }
    }
}

}  // namespace
}  // namespace orbuno::datatest
