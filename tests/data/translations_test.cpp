/*
 * Checks the translation file against the keys the plug-in looks up. Each expected language must
 * be present, and every section must hold exactly the listed keys. Messages formatted with an
 * argument must carry a single %s, and file-dialog filters must split into description and mask
 * pairs. The fixture parses the file again for each test. ForEachValue runs a check for one key
 * across every section in the file, so sections beyond kLanguages are held to the same rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data_dir.h"
#include "engine/IniFile.h"

namespace orbuno::datatest {
namespace {

// Every key the plug-in translates.
constexpr std::array<std::string_view, 37> kKeys{
    "FireUp", "About", "AskFate", "ContactText", "NotValid", "NoDictionaries", "AnimNotFound", "Edit",
    "HtmlFileFilter", "HtmlSave", "LogTooLarge", "AskTypeLabel", "AskType1", "AskType2", "PauseLabel", "LogFileLabel",
    "LogFileFilter", "ImageSizeLabel", "Tab1", "Tab2", "Tab3", "BtnsLabel", "LoadDefDict", "Dict", "DictPath",
    "DictFileFilter", "DictDesc", "ShowContact", "OnLeftClick", "Click1", "Click2", "Click3", "Click4",
    "DefaultFont", "AnsTypeLbl", "AnsType1", "AnsType2"};

// Only these four sections must exist; any further section is still checked by the loops that go
// over Sections().
constexpr std::array<std::string_view, 4> kLanguages{"ENGLISH", "RUSSIAN", "UKRAINIAN", "GERMAN"};

class Translations : public testing::Test {
protected:
    engine::IniFile ini = engine::IniFile::Parse(ReadBytes(DataDir() / "Translations.ini"));

    // Calls check(value) for the key in every section.
    template <typename Check>
    void ForEachValue(std::string_view key, Check check) const {
        // The ASSERT returns only from ForEachValue, so a missing key skips the remaining sections
        // for that key while the test goes on with the next key; SCOPED_TRACE adds the section,
        // key and value to any failure raised inside check.
        for (const engine::IniSection& section : ini.Sections()) {
            const std::optional<std::string> value = ini.ReadValue(section.Name(), key);
            ASSERT_TRUE(value.has_value()) << "[" << section.Name() << "] " << key;
            SCOPED_TRACE("[" + std::string(section.Name()) + "] " + std::string(key) + "=" + *value);
            check(*value);
        }
    }
};

TEST_F(Translations, EveryLanguageHasExactlyTheKeysOfThePlugIn) {
    for (std::string_view language : kLanguages) EXPECT_TRUE(ini.HasSection(language)) << language;
    for (const engine::IniSection& section : ini.Sections()) {
        for (std::string_view key : kKeys) EXPECT_TRUE(section.Find(key).has_value()) << "[" << section.Name() << "] lacks " << key;
        for (const engine::IniEntry& entry : section.Entries()) {
            // An entry counts as known when engine::FoldedEqual matches it to any listed key.
            EXPECT_TRUE(std::ranges::any_of(kKeys, [&](std::string_view key) { return engine::FoldedEqual{}(key, entry.name); }))
                << "[" << section.Name() << "] unknown key " << entry.name;
        }
    }
}

// The plug-in formats these with one text argument (a path or a file name).
TEST_F(Translations, MessagesWithAnArgumentCarryOnePercentSAndNoOtherDirective) {
    // Exactly one '%' together with a "%s" means %s is the only directive; an escaped "%%" makes
    // two and fails.
    for (std::string_view key : {"NotValid", "AnimNotFound", "LogTooLarge"}) {
        ForEachValue(key, [](const std::string& value) {
            EXPECT_EQ(std::ranges::count(value, '%'), 1);
            EXPECT_NE(value.find("%s"), std::string::npos);
        });
    }
}

// "*.html" and "*.*" pass; "*." (size 2), "*.tar.gz" (the inner dot is not alphanumeric) and
// "html" fail.
bool IsFileMask(std::string_view mask) {
    if (!mask.starts_with("*.") || mask.size() == 2) return false;
    const std::string_view extension = mask.substr(2);
    return extension == "*" || std::ranges::all_of(extension, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Empty parts are kept: "a||b" gives a, empty, b, and "" gives one empty part. When end is npos,
// substr clamps to the rest of the text.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// A file-dialog filter: "description|masks|description|masks...", the masks
// of one pair separated by ";". Returns every mask.
std::vector<std::string> FilterMasks(std::string_view filter) {
    const std::vector<std::string> parts = Split(filter, '|');
    // An odd count means a description with no masks after it.
    EXPECT_EQ(parts.size() % 2, 0u) << "description and mask pairs";
    std::vector<std::string> masks;
    // The i + 1 bound keeps a trailing lone part from being read as a pair.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        EXPECT_FALSE(parts[i].empty()) << "description " << i / 2 + 1;
        for (const std::string& mask : Split(parts[i + 1], ';')) {
            EXPECT_TRUE(IsFileMask(mask)) << "mask \"" << mask << "\"";
            masks.push_back(mask);
        }
    }
    return masks;
}

// The log viewer turns every "\.," of its filter into ";" (a bare ";" would
// end the value in some INI readers).
std::string UnescapeHtmlFilter(std::string value) {
    // Each "\.," of three bytes becomes one ";": "*.htm\.,*.html" becomes "*.htm;*.html". The
    // search resumes at at + 1, which steps past the ";" just written.
    for (auto at = value.find("\\.,"); at != std::string::npos; at = value.find("\\.,", at + 1)) value.replace(at, 3, ";");
    return value;
}

struct FilterCase {
    std::string_view key;
    std::string_view requiredMask;
    // This flag marks a filter stored with "\.," in place of each ";".
    bool escapedSemicolons;
};

TEST_F(Translations, FileFiltersArePairsOfDescriptionAndMasks) {
    const FilterCase cases[] = {
        {"HtmlFileFilter", "*.html", true},
        {"LogFileFilter", "*.log", false},
        {"DictFileFilter", "*.ini", false},
    };
    for (const FilterCase& c : cases) {
        ForEachValue(c.key, [&](const std::string& value) {
            if (c.escapedSemicolons) {
                // A raw ";" is forbidden here, and at least one escape must appear so the pair
                // offers two masks.
                EXPECT_EQ(value.find(';'), std::string::npos) << "write \";\" as \"\\.,\"";
                EXPECT_NE(value.find("\\.,"), std::string::npos) << "two masks in one pair";
            }
            // The HTML filter is split only after unescaping, so its masks separate at ";" like
            // the other filters.
            const auto masks = FilterMasks(c.escapedSemicolons ? UnescapeHtmlFilter(value) : value);
            EXPECT_NE(std::ranges::find(masks, c.requiredMask), masks.end()) << "offers " << c.requiredMask;
        });
    }
}

}  // namespace
}  // namespace orbuno::datatest
