// Files the user or another program put beside the plug-in, or named in its
// settings, that went bad: dictionaries that cannot be read, pictures and
// icons far larger than they should be.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/imaging/imaging.h"
#include "platform/ole.h"
#include "plugin_fixture.h"
#include "ui/u_options.h"
#include "ui_driver.h"

namespace orbuno::testing {
namespace {

namespace headless = platform::headless;
const std::string kAnswer = "; test\r\n[ENGLISH]\r\nCount=1\r\nStr1=From the good one.\r\n";

void Store(char16_t*& slot, std::u16string_view text) {
  platform::OleFreeString(slot);
  slot = platform::OleAllocString(text);
}

// One way a dictionary in use becomes unusable.
struct Breakage {
  const char* name;
  std::function<void(const fs::path&)> spoil;
  bool needsOrdinaryUser = false;  // permissions do not stop root
};

const Breakage kBreakages[] = {
    {"Unreadable", [](const fs::path& file) { fs::permissions(file, fs::perms::none); }, true},
    {"LargerThanADictionaryMayBe", [](const fs::path& file) { fs::resize_file(file, (256u << 20) + 1); }},
    {"Folder", [](const fs::path& file) { fs::remove(file), fs::create_directory(file); }},
    // A file that opens but cannot be read, even by root (a share gone away).
    {"ReadFails", [](const fs::path& file) { fs::remove(file), fs::create_symlink("/proc/self/mem", file); }},
    {"BreaksARule", [](const fs::path& file) { std::ofstream(file) << "[ENGLISH]\r\nCount=1\r\nStr1=Header first\r\n"; }},
};

class BrokenDictionary : public PluginTest, public ::testing::WithParamInterface<Breakage> {
 protected:
  // Stored: the given dictionaries of these three: the standard one, a broken
  // one in the dictionary folder (so the folder's scan meets it too) and a
  // good one elsewhere; the other settings changed from their defaults. The
  // host speaks Russian.
  void StartWithBrokenEntry(const std::vector<std::string>& inUse) {
    if (GetParam().needsOrdinaryUser && geteuid() == 0) GTEST_SKIP() << "root reads any file";
    folder_.Write("dict/Broken.ini", kAnswer);
    folder_.Write("mine/Good.ini", kAnswer);
    GetParam().spoil(folder_.Dir() / "dict/Broken.ini");
    Start({.language = u"RUSSIAN"});
    Host().Finish();
    std::u16string list;
    for (const std::string& name : inUse) list += folder_.Path(name) + u"\r\n";
    Store(Block().Dictionaries, list);
    Store(Block().ContactText, u"Ask me");
    Block().Pause = 0;
    Block().WriteLog = 1;
    Host().Start();
    ASSERT_EQ(Plugin().Language(), u"RUSSIAN");
    headless::ClearMessageBoxes();
  }
  std::u16string Broken() const { return folder_.Path("dict/Broken.ini"); }
  // The box says, in the user's language, which file; nothing more.
  void ExpectToldOnce() const {
    ASSERT_GE(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, Translation(folder_, "RUSSIAN", "NotValid", Broken()));
    EXPECT_EQ(Boxes()[0].caption, u"The Orbuno");
    EXPECT_EQ(Boxes()[0].flags, platform::kMbIconError);
    EXPECT_EQ(Boxes()[0].owner, 0u);
    for (std::size_t i = 1; i < Boxes().size(); ++i)
      EXPECT_EQ(Boxes()[i].text.find(Broken()), std::u16string::npos) << "told again: " << Utf8(Boxes()[i].text);
  }
  void Ask() {
    Host().Send(MsgContactOpen, Plugin().ContactId());
    headless::Click(*headless::FindControl("TQuestionForm", "btFireup"));
  }
};

TEST_P(BrokenDictionary, TheOptionsOpenWithoutItAndTheRestIsKept) {
  StartWithBrokenEntry({"dict/Standard.ini", "dict/Broken.ini", "mine/Good.ini"});
  if (IsSkipped()) return;
  Host().Send(MsgShowOptions);
  ASSERT_TRUE(Plugin().OptionsForm()->window.Visible());
  ExpectToldOnce();
  EXPECT_EQ(Boxes().size(), 1u);
  for (const platform::ListRow& row : Plugin().OptionsForm()->lvDicts.Rows()) {
    EXPECT_NE(row.cells[1], Broken());
    EXPECT_TRUE(row.checked || row.cells[1].ends_with(u"Cheeky.ini")) << Utf8(row.cells[1]);
  }
  host::ui::Click("TOptionsForm", "btnCancel");
  Host().Finish();
  EXPECT_EQ(platform::OleToString(Block().Dictionaries),
            folder_.Path("dict/Standard.ini") + u"\r\n" + folder_.Path("mine/Good.ini") + u"\r\n");
  EXPECT_EQ(platform::OleToString(Block().ContactText), u"Ask me");
  EXPECT_EQ(Block().WriteLog, 1);
}

TEST_P(BrokenDictionary, AnswersComeFromTheOthersAndItIsToldOnce) {
  StartWithBrokenEntry({"dict/Broken.ini", "mine/Good.ini"});
  if (IsSkipped()) return;
  Plugin().SeedRandom(SeedDrawingFirst(0, 2));  // the broken one comes first
  Ask();
  ExpectToldOnce();
  EXPECT_EQ(Plugin().Dictionaries(), std::vector<std::u16string>{folder_.Path("mine/Good.ini")});
  for (int i = 0; i < 7; ++i) Ask();
  ASSERT_EQ(Fades().size(), 8u);
  for (const auto& fade : Fades()) EXPECT_EQ(fade.text, u"From the good one.");
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_P(BrokenDictionary, WhenItIsTheOnlyOneNoAnswerComes) {
  StartWithBrokenEntry({"dict/Broken.ini"});
  if (IsSkipped()) return;
  Ask();
  ExpectToldOnce();
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1].text, Translation(folder_, "RUSSIAN", "NoDictionaries"));
  EXPECT_TRUE(Fades().empty()) << "not even from the standard dictionary";
  EXPECT_TRUE(Plugin().Dictionaries().empty());
  Ask();
  ASSERT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(Boxes()[2].text, Translation(folder_, "RUSSIAN", "NoDictionaries")) << "later requests say it at once";
  EXPECT_TRUE(Fades().empty());
  // The options window still opens, and gives the standard dictionary back.
  Host().Send(MsgShowOptions);
  host::ui::Click("TOptionsForm", "btnOk");
  EXPECT_EQ(Plugin().Dictionaries(), std::vector<std::u16string>{folder_.Path("dict/Standard.ini")});
  Ask();
  EXPECT_EQ(Fades().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Dictionaries, BrokenDictionary, ::testing::ValuesIn(kBreakages),
                         [](const auto& info) { return std::string(info.param.name); });

// A dictionary that passed is not read again while it stays as it was; one
// that was replaced is checked anew.
TEST_F(PluginTest, AReplacedDictionaryIsCheckedAgain) {
  folder_.Write("mine/Good.ini", kAnswer);
  Start();
  Host().Finish();
  Store(Block().Dictionaries, folder_.Path("mine/Good.ini"));
  Host().Start();
  headless::ClearMessageBoxes();
  Host().Send(MsgShowOptions);
  host::ui::Click("TOptionsForm", "btnCancel");
  EXPECT_TRUE(Boxes().empty());
  // Written aside and renamed into place, as editors save; the same size.
  std::string broken = kAnswer;
  broken.replace(broken.find("Count=1"), 7, "Count=2");
  folder_.Write("mine/Good.ini.new", broken);
  fs::rename(folder_.Dir() / "mine/Good.ini.new", folder_.Dir() / "mine/Good.ini");
  Host().Send(MsgShowOptions);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, Translation(folder_, "ENGLISH", "NotValid", folder_.Path("mine/Good.ini")));
  Host().Disable();
}

std::string Png(int width, int height) {
  platform::Bitmap picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0x80)};
  const std::vector<std::uint8_t> png = platform::EncodePng(picture);
  return std::string(png.begin(), png.end());
}

struct PictureCase {
  const char* name;
  std::string size;
  int width, height;  // of the picture in the file
  int shownWidth, shownHeight;
};

class ContactPicture : public PluginTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(ContactPicture, IsShrunkToTheSizeItsNameGivesAndTheRowFollows) {
  const PictureCase& c = GetParam();
  folder_.Write("images/orbuno" + c.size + ".png", Png(c.width, c.height));
  Start();
  Host().Finish();
  Store(Block().ImageSize, U(c.size));
  Host().Start();
  ASSERT_NE(Plugin().GetContactImage(), nullptr);
  EXPECT_EQ(Plugin().GetContactImage()->Width(), c.shownWidth);
  EXPECT_EQ(Plugin().GetContactImage()->Height(), c.shownHeight);
  EXPECT_EQ(Host().SentWith(MsgAddContact).back().wParam, HostWord(c.shownHeight + 5));
  Host().Disable();
}

INSTANTIATE_TEST_SUITE_P(Pictures, ContactPicture,
                         ::testing::Values(PictureCase{"Huge", "20", 2000, 2000, 20, 20},
                                           PictureCase{"Wide", "40", 400, 100, 40, 10},
                                           PictureCase{"Tall", "80", 90, 900, 8, 80},
                                           PictureCase{"SmallStaysAsItIs", "30", 16, 12, 16, 12},
                                           // hand-edited sizes: the largest size offered
                                           PictureCase{"SizeZero", "0", 200, 200, 80, 80},
                                           PictureCase{"SizeNotANumber", "x", 200, 200, 80, 80}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginTest, PicturesAndIconsFarTooLargeAreRefusedUnread) {
  // Sparse files: their size alone must refuse them.
  std::string header = Png(4, 4);
  folder_.Write("images/orbuno20.png", header);
  fs::resize_file(folder_.Dir() / "images/orbuno20.png", (16u << 20) + 1);
  Start();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Plugin().GetContactImage()->Empty());
  EXPECT_EQ(Host().SentWith(MsgAddContact).back().wParam, HostWord(5));
  Host().Disable();

  fs::resize_file(folder_.Dir() / "orbuno.ico", 4u << 20);  // the most an icon may be
  headless::ClearMessageBoxes();
  Host().Start();
  EXPECT_TRUE(Boxes().empty());
  Host().Disable();

  fs::resize_file(folder_.Dir() / "orbuno.ico", (4u << 20) + 1);
  headless::ClearMessageBoxes();
  Host().Start();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, u"\"" + folder_.Path("orbuno.ico") + u"\" is not a valid icon file") << "as any icon that is none";
  Host().Disable();
}

}  // namespace
}  // namespace orbuno::testing
