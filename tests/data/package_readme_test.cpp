#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "data_dir.h"
#include "engine/IniFile.h"

// The read-me files that ship in the package, beside the plug-in folder:
// what a user follows from the zip to a ball of their own.
namespace orbuno::datatest {
namespace {

struct ReadMe {
    std::string_view file;
    std::string_view language;  // its section of the translation file
    std::string_view open, close;  // how it quotes a text of the plug-in
};

constexpr std::array<ReadMe, 2> kReadMes{{
    {"README.txt", "ENGLISH", "\"", "\""},
    {"README-ru.txt", "RUSSIAN", "«", "»"},
}};

constexpr std::array<std::string_view, 3> kTools{"orbuno-avi.exe", "orbuno-dict.exe", "rtf2html.exe"};

class PackageReadMe : public testing::TestWithParam<ReadMe> {
protected:
    std::string text = ReadBytes(std::filesystem::path(ORBUNO_SOURCE_DIR) / "docs" / "package" / GetParam().file);
    engine::IniFile translations = engine::IniFile::Parse(ReadBytes(DataDir() / "Translations.ini"));

    std::string Quoted(std::string_view words) const { return std::string(GetParam().open) + std::string(words) + std::string(GetParam().close); }
    std::string Translated(std::string_view key) const {
        const std::optional<std::string> value = translations.ReadValue(GetParam().language, key);
        EXPECT_TRUE(value.has_value()) << key;
        return value.value_or("");
    }
};

// The answers show in the messenger's notification window until the user
// picks the ball in the options, on the page and under the words the
// options window shows in the read-me's language.
TEST_P(PackageReadMe, LeadsToTheBallByTheWordsOfTheOptionsWindow) {
    for (std::string_view key : {"Tab1", "AnsTypeLbl", "AnsType2", "Tab3"}) {
        EXPECT_NE(text.find(Quoted(Translated(key))), std::string::npos) << key << ": " << Quoted(Translated(key));
    }
}

// The messenger lists the plug-in by its display name in every language.
TEST_P(PackageReadMe, NamesThePlugInAsTheMessengerListsIt) {
    EXPECT_NE(text.find(Quoted("The Orbuno")), std::string::npos);
}

TEST_P(PackageReadMe, NamesTheProgramFolderOf64BitWindows) {
    EXPECT_NE(text.find("C:\\Program Files (x86)\\QIP Infium\\Plugins\\Orbuno\\Orbuno.dll"), std::string::npos);
}

// The read-me tells the user to stand in its own folder, which holds the
// tools folder: every tool it names is reached as cmd finds it from there.
TEST_P(PackageReadMe, NamesEveryToolAsCmdFindsItFromTheReadMesFolder) {
    for (std::string_view tool : kTools) {
        std::size_t mentions = 0;
        for (auto at = text.find(tool); at != std::string::npos; at = text.find(tool, at + 1), ++mentions) {
            const std::size_t lineStart = text.rfind('\n', at) + 1;
            EXPECT_TRUE(at >= lineStart + 6 && text.compare(at - 6, 6, "tools\\") == 0)
                << tool << " in: " << text.substr(lineStart, text.find('\n', at) - lineStart);
        }
        EXPECT_GT(mentions, 0u) << tool;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PackageReadMe, testing::ValuesIn(kReadMes),
                         [](const testing::TestParamInfo<ReadMe>& info) { return std::string(info.param.language); });

}  // namespace
}  // namespace orbuno::datatest
