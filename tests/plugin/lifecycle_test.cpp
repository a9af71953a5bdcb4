// Describe, start, stop and dispatch, seen from the host's side.
#include <dlfcn.h>

#include <random>

#include "platform/canvas.h"
#include "plugin/u_constants.h"
#include "plugin_fixture.h"
#include "ui/u_question.h"

namespace orbuno::testing {
namespace {

namespace headless = platform::headless;

// Loading only asks for the descriptor. The checks read its versions, name and module path, and
// the last check shows that describing sends the host no message at all.
TEST_F(PluginTest, DescriptorTellsVersionsNamesAndPath) {
  Load();
  const TPluginDescriptor* descriptor = Host().Descriptor();
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor->SdkVersionMajor, 1);
  EXPECT_EQ(descriptor->SdkVersionMinor, 5);
  EXPECT_EQ(descriptor->PluginVersionMajor, 0);
  EXPECT_EQ(descriptor->PluginVersionMinor, 5);
  EXPECT_EQ(std::u16string(descriptor->PluginName), u"The Orbuno");
  EXPECT_EQ(std::u16string(descriptor->PluginAuthor), u"Quellmark");
  EXPECT_EQ(std::u16string(descriptor->ModulePath), folder_.Path("Orbuno.so"));
  EXPECT_EQ(Plugin().PluginDir(), folder_.Path("") );
  EXPECT_TRUE(Host().Sent().empty());
}

// Stop messages before any start must leave both the host and the block untouched. After one
// start, the first stop removes the contact, and later stops of either kind find nothing left to
// remove, so exactly one remove message is counted.
TEST_F(PluginTest, StopMessagesBeforeStartOrTwiceDoNothing) {
  Load();
  Host().Finish();
  Host().Disable();
  EXPECT_TRUE(Host().Sent().empty()) << "no message, not even 49, before a start";
  EXPECT_EQ(Block().Initialised, 0) << "no settings saved before a start";

  Host().Start();
  Host().Finish();
  Host().Finish();
  Host().Disable();
  EXPECT_EQ(Host().SentWith(MsgRemoveContact).size(), 1u);
  EXPECT_FALSE(Plugin().Running());
  EXPECT_EQ(headless::FindForm("TQuestionForm"), nullptr);
}

// Disable and Finish differ only in saving. The block is changed behind the plug-in's back:
// Disable leaves the change in place, while Finish writes the plug-in's own fields over it.
TEST_F(PluginTest, DisableDropsChangesFinishSavesThem) {
  Start();
  Block().Pause = 777;  // the block now differs from the plug-in's field (0)
  Host().Disable();
  EXPECT_EQ(Block().Pause, 777) << "message 5 does not save";
  // The restart reads 777 from the block into the field, so the block still holds 777 after it.
  Host().Start();
  EXPECT_EQ(Block().Pause, 777);
  Block().AskInWindow = 0;  // the field keeps 1 from the start
  Host().Finish();
  EXPECT_EQ(Block().AskInWindow, 1) << "message 3 saves the fields";
}

// Without Translations.ini the start stops early: one box with the exact wording, no contact
// added, and the block left uninitialised.
TEST_F(PluginTest, MissingTranslationsAbandonsStartWithOneExactMessage) {
  folder_.Remove("Translations.ini");
  Start();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].caption, u"The Orbuno");
  EXPECT_EQ(Boxes()[0].text, u"Plugin The Orbuno v.0.5 failed to start because of file \"" +
                                 folder_.Path("Translations.ini") + u"\" was not found. Please verify its path\".");
  EXPECT_TRUE(Host().SentWith(MsgAddContact).empty());
  EXPECT_EQ(Block().Initialised, 0) << "settings were not loaded";

  // Once the file is back, the next start runs from scratch.
  folder_.Write("Translations.ini", "[ENGLISH]\r\nContactText=Ball\r\n");
  // A file with only an ENGLISH section is enough for a full start. The contact is added and five
  // forms are made, and Finish frees all of them.
  Host().Start();
  EXPECT_EQ(Host().SentWith(MsgAddContact).size(), 1u);
  EXPECT_EQ(headless::Forms().size(), 5u);
  Host().Finish();
  EXPECT_TRUE(headless::Forms().empty());
}

// Seed 7 makes the 64 KiB of noise the same on every run, so a failure can be replayed. The start
// must still succeed, show no box and fall back to the ENGLISH section.
TEST_F(PluginTest, TranslationsOfRandomBytesStillStart) {
  std::mt19937 random(7);
  std::string noise(64 * 1024, '\0');
  for (char& byte : noise) byte = char(random());
  folder_.Write("Translations.ini", noise);
  Start();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Plugin().Language(), u"ENGLISH");
  EXPECT_EQ(Host().SentWith(MsgAddContact).size(), 1u);
  Host().Finish();
}

// A missing icon also abandons the start, and the box carries the read error naming the icon's
// full path. Disable then stops a plug-in that never added its contact.
TEST_F(PluginTest, MissingIconAbandonsStartWithTheReadError) {
  folder_.Remove("orbuno.ico");
  Start();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find(folder_.Path("orbuno.ico")), std::u16string::npos) << Utf8(Boxes()[0].text);
  EXPECT_TRUE(Host().SentWith(MsgAddContact).empty());
  Host().Disable();
}

// The atom count taken before the start lets the end check that Finish releases every atom the
// start registered, along with the five forms and the one hot key.
TEST_F(PluginTest, StartMakesFiveHiddenWindowsAndTheHotKeyStopReleasesAll) {
  const int atomsBefore = headless::AtomCount();
  Start();
  ASSERT_EQ(headless::Forms().size(), 5u);
  for (const platform::Form* form : headless::Forms()) EXPECT_FALSE(form->Visible()) << form->Name();
  EXPECT_NE(headless::FindForm("TAnimForm"), nullptr);
  EXPECT_EQ(headless::FindForm("TAnimForm")->Text(), u"The Orbuno");
  ASSERT_EQ(headless::HotKeys().size(), 1u);
  // The hot key is registered for the question form's window. The modifier and key values are
  // checked as given.
  EXPECT_EQ(headless::HotKeys()[0].window, headless::FindForm("TQuestionForm")->Handle());
  EXPECT_EQ(headless::HotKeys()[0].modifiers, 0x000Au);
  EXPECT_EQ(headless::HotKeys()[0].virtualKey, 81u);

  Host().Finish();
  EXPECT_TRUE(headless::Forms().empty());
  EXPECT_TRUE(headless::HotKeys().empty());
  EXPECT_EQ(headless::AtomCount(), atomsBefore);
}

// A second start, even after an enable message, must reuse what the first made: still five forms,
// one hot key and one add-contact message.
TEST_F(PluginTest, StartWhileRunningNeitherDuplicatesNorLeaks) {
  Start();
  Host().Send(MsgEnable);
  Host().Start();
  EXPECT_EQ(headless::Forms().size(), 5u);
  EXPECT_EQ(headless::HotKeys().size(), 1u);
  EXPECT_EQ(Host().SentWith(MsgAddContact).size(), 1u);
  Host().Finish();
}

// Every listed message is sent with the same arguments, including a pointer to a real point. No
// reply, no box and no menu shows that none of their handlers acted.
TEST_F(PluginTest, MessagesNeedingAStartedPluginAreIgnoredBeforeIt) {
  Load();
  const std::int32_t point[2] = {10, 20};
  for (std::int32_t msg : {MsgShowOptions, MsgButtonsWantedA, MsgButtonClickA, MsgHideWindows, MsgButtonsWantedB,
                           MsgButtonClickB, MsgDrawContact, MsgContactOpen, MsgContactMenu, MsgFadeWindowClick}) {
    Host().Send(msg, 0, 1, reinterpret_cast<HostWord>(point));
  }
  EXPECT_TRUE(Host().Sent().empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(headless::OpenMenu(), nullptr);
}

// The SDK-too-old box needs no start: it appears after a bare load, with no flags and no owner
// window.
TEST_F(PluginTest, SdkTooOldShowsItsBoxRunningOrNot) {
  Load();
  Host().Send(MsgSdkTooOld);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            u"Sorry, this plugin requires SDK 1.5.0 (QIP Infium 9011) or higher to work. Please update application.");
  EXPECT_EQ(Boxes()[0].caption, u"The Orbuno");
  EXPECT_EQ(Boxes()[0].flags, 0u);
  EXPECT_EQ(Boxes()[0].owner, 0u);
}

// One start case holds three things: the language the host reports, the translation section
// expected, and the host language the plug-in keeps, which is the reported name in capitals.
struct LanguageCase {
  const char16_t* host;
  const char16_t* language;
  const char16_t* hostLanguage;
};

class StartLanguage : public PluginTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(StartLanguage, PicksTheSectionOrEnglish) {
  Start({.language = GetParam().host});
  EXPECT_EQ(Plugin().Language(), GetParam().language);
  EXPECT_EQ(Plugin().HostLanguage(), GetParam().hostLanguage);
  Host().Finish();
}

// For example, "Klingon" has no section, so the translation falls back to ENGLISH while the host
// language is kept as KLINGON; an empty name stays empty.
INSTANTIATE_TEST_SUITE_P(Languages, StartLanguage,
                         ::testing::Values(LanguageCase{u"russian", u"RUSSIAN", u"RUSSIAN"},
                                           LanguageCase{u"ENGLISH", u"ENGLISH", u"ENGLISH"},
                                           LanguageCase{u"Klingon", u"ENGLISH", u"KLINGON"},
                                           LanguageCase{u"", u"ENGLISH", u""}));

// A language change picks the new section while the plug-in runs. A name with no section leaves
// the current translation in place but still updates the host language. After Finish, only the
// host language moves.
TEST_F(PluginTest, LanguageChangeFollowsTheHost) {
  Start();
  Host().ChangeLanguage(u"russian");
  EXPECT_EQ(Plugin().Language(), u"RUSSIAN");
  EXPECT_EQ(Plugin().Translate(u"AskFate").empty(), false);
  Host().ChangeLanguage(u"Klingon");
  EXPECT_EQ(Plugin().Language(), u"RUSSIAN") << "no section: the translation stays";
  EXPECT_EQ(Plugin().HostLanguage(), u"KLINGON");
  Host().Finish();
  Host().ChangeLanguage(u"german");
  EXPECT_EQ(Plugin().HostLanguage(), u"GERMAN") << "while stopped, only the host's language changes";
}

TEST_F(PluginTest, ContactOpensOnlyForItsOwnId) {
  Start();
  const HostWord id = Plugin().ContactId();
  ASSERT_NE(id, 0);
  Host().Send(MsgContactOpen, id + 1);
  EXPECT_FALSE(headless::FindForm("TQuestionForm")->Visible());
  Host().Send(MsgContactOpen, id);
  EXPECT_TRUE(headless::FindForm("TQuestionForm")->Visible());
  EXPECT_EQ(headless::ActiveForm(), headless::FindForm("TQuestionForm"));
  EXPECT_EQ(headless::FocusedControl(), headless::FindControl("TQuestionForm", "meQuestion"));
  Host().Finish();
}

// A contact id the host grants, and whether the plug-in keeps it.
struct IdCase {
  HostWord granted;
  bool kept;
};

class ContactIds : public PluginTest, public ::testing::WithParamInterface<IdCase> {};

// Only the low byte decides. 256 and 512 have a zero low byte and are dropped, leaving id 0, while
// 257 and 1 are kept. The remove message at Finish carries whatever id was kept, 0 included.
TEST_P(ContactIds, AreKeptOnlyWithNonZeroLowByte) {
  Start({.firstId = GetParam().granted});
  EXPECT_EQ(Plugin().ContactId(), GetParam().kept ? GetParam().granted : 0);
  Host().Finish();
  EXPECT_EQ(Host().SentWith(MsgRemoveContact).back().wParam, Plugin().ContactId());
}

INSTANTIATE_TEST_SUITE_P(LowByte, ContactIds,
                         ::testing::Values(IdCase{256, false}, IdCase{257, true}, IdCase{512, false}, IdCase{1, true}));

// The first start keeps no contact id, since 256 has a zero low byte. Buttons are then requested
// with AddButtons off, and again with it on.
TEST_F(PluginTest, ButtonsAreAddedOnlyWhenWantedAndTheirClicksPopTheMenu) {
  Start({.firstId = 256});
  Block().AddButtons = 0;
  Host().Disable();
  Host().Start();  // reads the block again: buttons off
  // Clearing the sent list drops the messages of the earlier starts, so the emptiness check sees
  // only replies to the two button requests.
  Host().ClearSent();
  Host().Send(MsgButtonsWantedA);
  Host().Send(MsgButtonsWantedB);
  EXPECT_TRUE(Host().Sent().empty());
  Host().Disable();

  Block().AddButtons = 1;
  Host().Start();
  // The next id granted is 256, which the buttons keep despite its zero low byte, unlike the
  // contact id.
  Host().SetNextId(256);
  Host().Send(MsgButtonsWantedA);
  Host().Send(MsgButtonsWantedB);
  const auto added = Host().SentWith(MsgAddButtonA);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].text, u"The Orbuno");
  EXPECT_EQ(Host().SentWith(MsgAddButtonB).size(), 1u);

  Host().Send(MsgButtonClickA, 999);
  EXPECT_EQ(headless::OpenMenu(), nullptr) << "a foreign button";
  // The menu opens where the cursor is, so setting the cursor first fixes the point the check
  // compares.
  headless::SetCursorPos({40, 50});
  Host().Send(MsgButtonClickB, 256);  // id 256 is kept: all 32 bits are tested
  ASSERT_NE(headless::OpenMenu(), nullptr);
  EXPECT_EQ(headless::OpenMenuPoint(), (platform::Point{40, 50}));
  Host().Finish();
}

// The contact's popup menu has five items, with a separator at index 2. The History item is
// disabled because the fixture's block leaves logging off. Choosing the default first item opens
// the question form.
TEST_F(PluginTest, PopupMenuCaptionsAndLogItem) {
  Start();
  const std::int32_t point[2] = {5, 6};
  Host().Send(MsgContactMenu, 0, 0, reinterpret_cast<HostWord>(point));
  const platform::PopupMenu* menu = headless::OpenMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 5u);
  EXPECT_EQ(menu->items[0].caption, Plugin().Translate(u"FireUp"));
  EXPECT_TRUE(menu->items[0].isDefault);
  EXPECT_EQ(menu->items[1].caption, u"History");
  EXPECT_FALSE(menu->items[1].enabled) << "logging is off";
  EXPECT_TRUE(menu->items[2].IsSeparator());
  EXPECT_EQ(menu->items[3].caption, u"Options");
  EXPECT_EQ(menu->items[4].caption, Plugin().Translate(u"About"));
  headless::ChooseMenuItem(0);
  EXPECT_TRUE(headless::FindForm("TQuestionForm")->Visible());
  Host().Finish();
}

// A nonzero low byte hides the plug-in's visible windows and remembers them. A zero low byte shows
// again only the windows remembered, so the options form, never shown, stays hidden.
TEST_F(PluginTest, HideWindowsRestoresOnlyWhatItHid) {
  Start();
  platform::Form* question = headless::FindForm("TQuestionForm");
  platform::Form* about = headless::FindForm("TAboutForm");
  question->Show();
  // 0x101 has low byte 1, so this hides. The later hide with 1 adds the about form to what is
  // remembered.
  Host().Send(MsgHideWindows, 0x101);
  EXPECT_FALSE(question->Visible());
  about->Show();
  Host().Send(MsgHideWindows, 1);
  EXPECT_FALSE(about->Visible());
  Host().Send(MsgHideWindows, 0x100);  // low 8 bits zero: restore
  EXPECT_TRUE(question->Visible());
  EXPECT_TRUE(about->Visible());
  EXPECT_FALSE(headless::FindForm("TOptionsForm")->Visible());
  Host().Finish();
}

// Nothing is drawn for another id or with a zero flag. With both right, three records come: the
// transparent background, the image and the caption.
TEST_F(PluginTest, ContactEntryIsDrawnOnlyForItsIdAndWhileShown) {
  Start();
  const std::int32_t row[4] = {10, 100, 210, 125};
  const platform::NativeHandle surface = headless::CreateSurface();
  const auto draw = [&](HostWord id, HostWord flag) {
    HostMessage message{MsgDrawContact, id, flag, HostWord(surface), reinterpret_cast<HostWord>(row), 0};
    Host().Plugin()->HandleMessage(&message);
  };
  draw(Plugin().ContactId() + 1, 1);
  draw(Plugin().ContactId(), 0);
  EXPECT_TRUE(headless::Drawings(surface).empty());

  draw(Plugin().ContactId(), 1);
  const auto& drawn = headless::Drawings(surface);
  ASSERT_EQ(drawn.size(), 3u);
  using Kind = headless::DrawRecord::Kind;
  EXPECT_EQ(drawn[0].kind, Kind::kTransparentBackground);
  EXPECT_EQ(drawn[1].kind, Kind::kBitmap);
  // From the row {10, 100, 210, 125}, the image starts 4 pixels in at x 14 and is 18 wide, ending
  // at 32. It runs from 2 below the top (102) down to the bottom (125).
  EXPECT_EQ(drawn[1].rect, (platform::Rect{14, 102, 32, 125})) << "two pixels narrower than the 20-pixel image";
  EXPECT_EQ(drawn[2].kind, Kind::kText);
  // The caption starts 4 pixels after the image, at 36, and ends 2 pixels short of the row's right
  // edge: 210 - 2 = 208. It uses the font of the default block.
  EXPECT_EQ(drawn[2].rect, (platform::Rect{36, 102, 208, 125}));
  EXPECT_EQ(drawn[2].text, u"The Orbuno");
  EXPECT_EQ(drawn[2].format, 0x24u);
  EXPECT_EQ(drawn[2].font, (platform::Font{.name = u"Comic Sans MS", .size = 10, .color = 0x00FF0000, .style = 1}));
  Host().Finish();
}

// The display name drops the folder and only the last extension. "D:Cheeky.old.ini" keeps
// "Cheeky.old", a dot in a folder name is not treated as an extension, and a name with no
// extension is kept whole.
TEST_F(PluginTest, DictionaryDisplayName) {
  EXPECT_EQ(TQipPlugin::DictionaryDisplayName(u"C:\\Orbuno\\dict\\Standard.ini"), u"Standard");
  EXPECT_EQ(TQipPlugin::DictionaryDisplayName(u"C:\\my.dicts\\answers"), u"answers");
  EXPECT_EQ(TQipPlugin::DictionaryDisplayName(u"D:Cheeky.old.ini"), u"Cheeky.old");
}

// The built library, loaded and created exactly as the messenger does.
TEST(PluginLibrary, CreatedThroughItsExportAndDestroyedOnRelease) {
  // The library is loaded through its export. The count of 2 is the host's own reference plus the
  // one the plug-in holds on the service.
  PluginFolder folder;
  headless::SetEchoMessageBoxes(false);
  host::Host host({.printFadeWindows = false});
  host.LoadPlugin(folder.Dir().string());
  EXPECT_EQ(host.RefCount(), 2u) << "the plug-in holds the service";
  void* same = nullptr;
  // Asking with the empty Guid returns the plug-in itself. The Release that follows balances this
  // query, so the final count comes out right.
  EXPECT_EQ(host.Plugin()->QueryInterface(Guid{}, &same), kOk);
  EXPECT_EQ(same, host.Plugin());
  host.Plugin()->Release();
  void* other = &host;
  // An unknown interface gives kNoInterface and clears the out pointer. The pointer was set
  // non-null first so that the clearing shows.
  EXPECT_EQ(host.Plugin()->QueryInterface(Guid{1, 2, 3, {4}}, &other), kNoInterface);
  EXPECT_EQ(other, nullptr);
  host.Describe();
  EXPECT_EQ(std::u16string(host.Descriptor()->PluginName), u"The Orbuno");
  host.Start();
  EXPECT_NE(headless::FindForm("TQuestionForm"), nullptr);
  EXPECT_EQ(host.SentWith(MsgAddContact).size(), 1u);
  host.Finish();
  // Releasing the plug-in destroys the object, which lets go of the service and brings the count
  // back to 1.
  host.ReleasePlugin();
  EXPECT_EQ(host.RefCount(), 1u) << "the object was destroyed and let the service go";
}

}  // namespace
}  // namespace orbuno::testing
