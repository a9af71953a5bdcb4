// The options window: filling it from the settings, the dictionary list, and
// taking its values over, driven as a user would through the ui driver.
#include <algorithm>

#include "platform/metrics.h"
#include "platform/ole.h"
#include "platform/text.h"
#include "plugin_fixture.h"
#include "ui/u_options.h"
#include "ui_driver.h"

namespace orbuno::testing {
namespace {

namespace headless = platform::headless;
namespace ui = host::ui;
// The form class name passed to every ui driver Click, Set, Row and Key call in this file.
const std::string kForm = "TOptionsForm";

// Turns a settings string slot into a std::u16string so stored values can be compared directly.
std::u16string Text(char16_t* slot) { return platform::OleToString(slot); }

// Frees the slot's old string before allocating the new one, so the slot holds exactly one
// allocation. This matches StoreText in the fixture.
void Store(char16_t*& slot, std::u16string_view text) {
  platform::OleFreeString(slot);
  slot = platform::OleAllocString(text);
}

// Each test starts the plug-in, may rewrite its stored settings between a finish and a second
// start, then drives TOptionsForm as a user would.
class Options : public PluginTest {
 protected:
  // Starts with a fresh block, then `prepare` may change the stored settings
  // before the plug-in starts again with them.
  void StartWith(const std::function<void(SettingsRecord&)>& prepare = {}) {
    // The prepare step runs only after Finish. Saved shows that finishing writes the block, so
    // changes made before it would be overwritten by that save.
    Start();
    if (prepare) {
      Host().Finish();
      prepare(Block());
      Host().Start();
    }
    // Drops boxes and dialogs recorded during start-up, so Boxes() and Dialogs() hold only what
    // the test itself causes.
    headless::ClearMessageBoxes();
    headless::ClearDialogs();
  }
  void Open() { Host().Send(MsgShowOptions); }
  // There is no null check here, so tests call Form() only after Open has shown the window.
  TOptionsForm& Form() const { return *Plugin().OptionsForm(); }
  // Renders each list row as its check mark, then column 0 (the name) and column 1 (the path), for
  // example "[x] Standard <folder>/dict/Standard.ini".
  std::vector<std::u16string> Rows() const {
    std::vector<std::u16string> rows;
    for (const platform::ListRow& row : Form().lvDicts.Rows())
      rows.push_back((row.checked ? u"[x] " : u"[ ] ") + row.cells[0] + u" " + row.cells[1]);
    return rows;
  }
  void Ok() { ui::Click(kForm, "btnOk"); }
  // The stored block after the plug-in finished (message 3 saves).
  SettingsRecord& Saved() {
    // Finishing stops the plug-in, so tests call Saved() last and only read the block afterwards.
    Host().Finish();
    return Block();
  }
  // The path of a file in the copied dict folder, spelt the same way the plug-in lists it.
  std::u16string Dict(const std::string& name) const { return folder_.Path("dict/" + name); }
  // Counts the messages with this id that the host recorded since the last ClearSent.
  int Sent(std::int32_t msg) const { return int(Host().SentWith(msg).size()); }
};

TEST_F(Options, OpeningWithTheDefaultsListsTheFolderAndChecksWhatIsInUse) {
  StartWith();
  Open();
  ASSERT_TRUE(Form().window.Visible());
  EXPECT_EQ(Form().window.Text(), u"The Orbuno");
  EXPECT_EQ(Form().pcOptions.ActivePageIndex(), 0);
  std::vector<std::u16string> rows = Rows();
  // Rows come in the folder's own order, so they are sorted first. A space sorts before 'x', which
  // puts "[ ] Cheeky" ahead of "[x] Standard".
  std::sort(rows.begin(), rows.end());  // the folder's own order
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"[ ] Cheeky " + Dict("Cheeky.ini"), u"[x] Standard " + Dict("Standard.ini")}));
  const platform::Font& font = Form().lvDicts.GetFont();
  // Column 0 fits the widest name plus the check mark, with 12 pixels to spare. Column 1 takes the
  // rest of 346 minus 34. For example, w = 60 gives widths 72 and 252.
  const int w = std::max(platform::TextWidth(font, u"Standard"), platform::TextWidth(font, u"Cheeky")) +
                platform::MenuCheckMarkWidth();
  EXPECT_EQ(Form().lvDicts.Columns()[0].width, w + 12);
  EXPECT_EQ(Form().lvDicts.Columns()[1].width, 346 - w - 34);
  // Placement after the captions.
  EXPECT_EQ(Form().sePause.Bounds().left, Form().lblPauseTime.Bounds().right + 2);
  EXPECT_EQ(Form().cmbLeftClick.Bounds().left, Form().lblLeftClick.Bounds().right + 2);
  EXPECT_EQ(Form().cmbLeftClick.Bounds().Width(), TOptionsForm::ComboWidth(Form().cmbLeftClick));
  EXPECT_EQ(Form().cmbLeftClick.Count(), 4);
  // On a tie in height, edContact counts as the tallest. The group box must reach that control's
  // top plus its height, plus the link label's height and 6 pixels.
  const int taller = std::max(Form().edContact.Bounds().Height(), Form().btnFont.Bounds().Height());
  const platform::Control& tallest = Form().btnFont.Bounds().Height() > Form().edContact.Bounds().Height()
                                         ? static_cast<platform::Control&>(Form().btnFont) : Form().edContact;
  EXPECT_EQ(Form().gbContactList.Bounds().Height(), tallest.Bounds().top + taller + Form().lblGetStandard.Bounds().Height() + 6);
  EXPECT_EQ(Form().lblFont.Text(), u"Font:");
  EXPECT_EQ(Form().lblFont.Bounds().right, 371);
  EXPECT_FALSE(Form().bbAdd.Picture().rgba.empty());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Options, StoredEntriesGetTheirOwnRowsUnlessTheirPathIsListedExactly) {
  // Two stored entries name Standard's content: a copy outside the folder, and the original spelt
  // with "..". Both are stored as a CRLF-terminated list.
  folder_.Write("elsewhere/Mine.ini", folder_.Read("dict/Standard.ini"));
  const std::u16string other = folder_.Path("elsewhere/Mine.ini");
  const std::u16string samefile = folder_.Path("dict/../dict/Standard.ini");  // the same file, spelt otherwise
  StartWith([&](SettingsRecord& block) { Store(block.Dictionaries, other + u"\r\n" + samefile + u"\r\n"); });
  Open();
  const std::vector<std::u16string> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2], u"[x] Mine " + other) << "outside the folder: an extra row at the end";
  // Paths are matched by string equality, so the ".." spelling gets its own checked row instead of
  // checking the folder's Standard row.
  EXPECT_EQ(rows[3], u"[x] Standard " + samefile) << "paths compare exactly";
  // Neither folder row is checked, because the stored list never names Standard exactly.
  EXPECT_EQ(std::count_if(rows.begin(), rows.begin() + 2, [](auto& r) { return r.starts_with(u"[x]"); }), 0);
}

TEST_F(Options, AnUnusableEntryIsReportedOnceAndDroppedEvenOnCancel) {
  const std::u16string missing = Dict("Gone.ini");
  StartWith([&](SettingsRecord& block) { Store(block.Dictionaries, Dict("Standard.ini") + u"\r\n" + missing + u"\r\n"); });
  Open();
  // The missing file gets a single box naming its path and no row, leaving just the two folder
  // files.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find(missing), std::u16string::npos);
  EXPECT_EQ(Rows().size(), 2u);
  // Cancel does not bring the dropped entry back; the plug-in keeps only Standard.
  ui::Click(kForm, "btnCancel");
  EXPECT_FALSE(Form().window.Visible());
  EXPECT_EQ(Plugin().Dictionaries(), std::vector<std::u16string>{Dict("Standard.ini")});
}

TEST_F(Options, OkTakesEveryValueOverAndTellsTheHost) {
  StartWith();
  const std::u16string log = folder_.Path("logs-here.txt");
  Open();
  ui::Set(kForm, "rgAskType", "0");
  // The largest 32-bit value is stored as entered, showing the pause is taken over without
  // clamping.
  ui::Set(kForm, "sePause", "2147483647");
  ui::Set(kForm, "cmbLeftClick", "2");
  ui::Set(kForm, "cbLogFile", "1");
  ui::Set(kForm, "edLogFile", platform::ToUtf8(log));
  // A page is switched to before its controls are set, because the driver refuses controls on a
  // page that is not shown.
  ui::Set(kForm, "pcOptions", "1");
  ui::Set(kForm, "cbButtons", "0");
  ui::Set(kForm, "cbImageSize", "2");
  ui::Set(kForm, "edContact", "Ask me");
  ui::Set(kForm, "pcOptions", "2");
  // The row is looked up rather than hard-coded, because row order follows the folder.
  const int cheeky = Form().FindDictRow(Dict("Cheeky.ini"));
  ui::Row(kForm, "lvDicts", cheeky, "check");
  // Clearing the record first means the counts below cover only what Ok sent.
  Host().ClearSent();
  Ok();
  EXPECT_FALSE(Form().window.Visible());
  EXPECT_TRUE(fs::exists(folder_.Dir() / "logs-here.txt")) << "the log file is made at once";
  EXPECT_EQ(Sent(MsgRemoveContact), 1) << "a new picture size re-adds the entry";
  EXPECT_EQ(Sent(MsgAddContact), 1);
  EXPECT_EQ(Sent(MsgUpdateContact), 1);
  SettingsRecord& block = Saved();
  EXPECT_EQ(block.AskInWindow, 0);
  EXPECT_EQ(block.Pause, 2147483647);
  EXPECT_EQ(block.LeftClick, 2);
  EXPECT_EQ(block.WriteLog, 1);
  EXPECT_EQ(Text(block.LogFile), log);
  EXPECT_EQ(block.AddButtons, 0);
  EXPECT_EQ(Text(block.ImageSize), u"40");
  EXPECT_EQ(Text(block.ContactText), u"Ask me");
  // Checked rows are saved as a CRLF-terminated list in row order.
  EXPECT_EQ(Text(block.Dictionaries), Dict("Standard.ini") + u"\r\n" + Dict("Cheeky.ini") + u"\r\n");
}

TEST_F(Options, CancelAndTheCloseBoxTakeNothingAndReopeningRebuilds) {
  StartWith();
  Open();
  ui::Set(kForm, "sePause", "500");
  ui::Click(kForm, "btnCancel");
  Open();
  // The reopened window shows the stored pause of 0, not the cancelled 500.
  EXPECT_EQ(Form().sePause.Value(), 0) << "unapplied edits are discarded";
  ui::Set(kForm, "sePause", "700");
  ui::Key(kForm, "sePause", "Escape");
  EXPECT_FALSE(Form().window.Visible());
  Open();
  ui::Set(kForm, "sePause", "900");
  Form().window.UserClose();
  // This checks that none of Cancel, Escape or the close box sent an update, and that reopening
  // sends none either.
  Host().ClearSent();
  Open();
  EXPECT_EQ(Sent(MsgUpdateContact), 0);
  EXPECT_EQ(Saved().Pause, 0);
}

TEST_F(Options, EveryRowUncheckedLeavesTheStandardDictionaryAndDuplicatesCount) {
  StartWith();
  Open();
  ui::Set(kForm, "pcOptions", "2");
  // Clearing leaves no rows, yet Ok still falls back to the Standard dictionary.
  ui::Click(kForm, "bbClear");
  EXPECT_TRUE(Rows().empty());
  Ok();
  EXPECT_EQ(Plugin().Dictionaries(), std::vector<std::u16string>{Dict("Standard.ini")});

  Open();
  ui::Set(kForm, "pcOptions", "2");
  for (int i = 0; i < 2; ++i) {
    // A dialog answer is queued before each click. Adding the same file twice appends two more
    // rows after the two folder rows.
    ui::AnswerNextDialog({.kind = ui::DialogAnswer::Kind::kFile, .path = Dict("Cheeky.ini")});
    ui::Click(kForm, "bbAdd");
  }
  ASSERT_EQ(Rows().size(), 4u) << "the same file added twice gives two rows";
  // The file dialog starts in the dict folder, including its trailing slash, and uses the
  // translated filter.
  EXPECT_EQ(headless::Dialogs().back().initialDir, folder_.Path("dict/"));
  EXPECT_EQ(headless::Dialogs().back().filter, Plugin().Translate(u"DictFileFilter"));
  // Rows 2 and 3 are the two added copies. Standard is unchecked by lookup, so both Cheeky copies
  // end up saved.
  ui::Row(kForm, "lvDicts", 2, "check");
  ui::Row(kForm, "lvDicts", 3, "check");
  ui::Row(kForm, "lvDicts", Form().FindDictRow(Dict("Standard.ini")), "uncheck");
  Ok();
  EXPECT_EQ(Plugin().Dictionaries(), (std::vector<std::u16string>{Dict("Cheeky.ini"), Dict("Cheeky.ini")}));
}

TEST_F(Options, TheListButtonsAndTheDeleteKey) {
  folder_.Write("bad.ini", "not a dictionary");
  StartWith();
  Open();
  ui::Set(kForm, "pcOptions", "2");
  ui::AnswerNextDialog({.kind = ui::DialogAnswer::Kind::kFile, .path = folder_.Path("bad.ini")});
  ui::Click(kForm, "bbAdd");
  EXPECT_EQ(Boxes().size(), 1u) << "an invalid file is reported";
  // An empty answer stands for a cancelled pick.
  ui::AnswerNextDialog({});
  ui::Click(kForm, "bbAdd");
  EXPECT_EQ(Rows().size(), 2u) << "neither an invalid nor a cancelled pick adds a row";
  ui::Click(kForm, "bbDelete");
  EXPECT_EQ(Rows().size(), 2u) << "nothing selected, nothing removed";
  ui::Row(kForm, "lvDicts", 0, "select");
  // The Delete key removes the selected row, just as bbDelete does.
  ui::Key(kForm, "lvDicts", "Delete");
  EXPECT_EQ(Rows().size(), 1u);
  ui::Row(kForm, "lvDicts", 0, "select");
  ui::Click(kForm, "bbDelete");
  EXPECT_TRUE(Rows().empty());
  // The answer is queued before the file exists; it is written before the click that reads it.
  ui::AnswerNextDialog({.kind = ui::DialogAnswer::Kind::kFile, .path = folder_.Path("elsewhere.ini")});
  folder_.Write("elsewhere.ini", folder_.Read("dict/Standard.ini"));
  ui::Click(kForm, "bbAdd");
  ui::Row(kForm, "lvDicts", 0, "check");
  // Reloading replaces the list with the folder's files only, dropping the extra row and every
  // check mark.
  ui::Click(kForm, "bbLoadDef");
  EXPECT_EQ(Rows().size(), 2u) << "reloading keeps only the folder's files";
  EXPECT_TRUE(std::none_of(Form().lvDicts.Rows().begin(), Form().lvDicts.Rows().end(), [](auto& r) { return r.checked; }));
}

TEST_F(Options, EnablingFollowsTheChoices) {
  StartWith([](SettingsRecord& block) {
    block.WriteLog = 0;
    block.HideContact = 1;
    Store(block.LogFile, u"/somewhere/else.log");
  });
  Open();
  EXPECT_FALSE(Form().edLogFile.Enabled());
  EXPECT_FALSE(Form().btnLogDialog.Enabled());
  // With logging off, the edit shows the default Orbuno.log path in the folder rather than the
  // stored one.
  EXPECT_EQ(Form().edLogFile.Text(), folder_.Path("Orbuno.log")) << "logging off shows the default path";
  EXPECT_FALSE(Form().gbContactList.Enabled());
  // The driver throws UiError when asked to set a disabled control, just as it does for an unknown
  // name or a hidden page below.
  EXPECT_THROW(ui::Set(kForm, "edLogFile", "x"), ui::UiError) << "a disabled control refuses";
  ui::Set(kForm, "cbLogFile", "1");
  EXPECT_TRUE(Form().edLogFile.Enabled());
  EXPECT_TRUE(Form().btnLogDialog.Enabled());
  // Answer type 1 disables both the left-click combo and its caption.
  ui::Set(kForm, "rgAnsType", "1");
  EXPECT_FALSE(Form().cmbLeftClick.Enabled());
  EXPECT_FALSE(Form().lblLeftClick.Enabled());
  ui::Set(kForm, "pcOptions", "1");
  ui::Set(kForm, "cbContactList", "1");
  for (const platform::Control* control : std::initializer_list<const platform::Control*>{
           &Form().lblImageSize, &Form().cbImageSize, &Form().edContact, &Form().btnFont, &Form().lblFont,
           &Form().gbContactList, &Form().lblGetStandard})
    EXPECT_TRUE(control->Enabled()) << control->Name();
  EXPECT_THROW(ui::Set(kForm, "nosuch", "1"), ui::UiError);
  EXPECT_THROW(ui::Set(kForm, "sePause", "1"), ui::UiError) << "on a page that is not shown";
}

TEST_F(Options, TheBallWithoutItsClipFallsBackWithAMessage) {
  StartWith();
  Open();
  // Choosing answer type 1 brings up one OK-only box that belongs to the options window and names
  // Orbuno.avi. Reopening then shows type 0 again, with left-click enabled.
  ui::Set(kForm, "rgAnsType", "1");
  Ok();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].owner, Form().window.Handle());
  EXPECT_EQ(Boxes()[0].flags, unsigned(platform::kMbOk));
  EXPECT_NE(Boxes()[0].text.find(u"Orbuno.avi"), std::u16string::npos);
  Open();
  EXPECT_EQ(Form().rgAnsType.ItemIndex(), 0);
  EXPECT_TRUE(Form().cmbLeftClick.Enabled());
}

TEST_F(Options, ALogInAMissingFolderIsReportedAndNothingIsLost) {
  StartWith();
  Open();
  ui::Set(kForm, "cbLogFile", "1");
  // The log path sits under folders that do not exist.
  const std::string bad = folder_.Dir().string() + "/no/such/folder/x.log";
  ui::Set(kForm, "edLogFile", bad);
  ui::Set(kForm, "sePause", "250");
  Host().ClearSent();
  // Ok stops at the log step and brings the window back with what was entered. The pause, taken
  // before that step, is kept, while logging and the update message never happen.
  Ok();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(platform::ToUtf8(Boxes()[0].text).find("x.log"), std::string::npos);
  EXPECT_TRUE(Form().window.Visible()) << "the window comes back with what was entered";
  EXPECT_EQ(Form().edLogFile.Text(), platform::FromUtf8(bad));
  EXPECT_EQ(Sent(MsgUpdateContact), 0) << "the steps after the log do not run";
  SettingsRecord& block = Saved();
  EXPECT_EQ(block.WriteLog, 0) << "logging stays as it was";
  EXPECT_EQ(block.Pause, 250) << "what came before the log is taken";
}

// One contact-list scenario. It sets HideContact before start, then the checkbox state left at Ok
// and an image-size item to pick ("" to pick none). It also holds the expected remove and add
// counts.
struct ContactCase {
  const char* name;
  bool hiddenAtOpening;
  bool shownAtOk;
  const char* size;  // the drop-down item chosen, "" for none
  int removes, adds;
};

class ContactEntry : public Options, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(ContactEntry, IsReAddedOnlyWhenItsSizeOrVisibilityChanged) {
  const ContactCase& c = GetParam();
  StartWith([&](SettingsRecord& block) { block.HideContact = c.hiddenAtOpening; });
  Open();
  ui::Set(kForm, "pcOptions", "1");
  // Switched on and off again in one visit: only the final state counts.
  ui::Set(kForm, "cbContactList", "1");
  // An empty size string skips choosing an item.
  if (*c.size) ui::Set(kForm, "cbImageSize", c.size);
  ui::Set(kForm, "cbContactList", "0");
  // Only this last setting counts; the on and off switches above must not trigger their own
  // re-add.
  ui::Set(kForm, "cbContactList", c.shownAtOk ? "1" : "0");
  Host().ClearSent();
  Ok();
  EXPECT_EQ(Sent(MsgRemoveContact), c.removes);
  EXPECT_EQ(Sent(MsgAddContact), c.adds);
  EXPECT_EQ(Sent(MsgUpdateContact), 1) << "sent in every case";
}

// For example, NewSize stays visible but picks item 2, giving one remove and one add. SwitchedOff
// picks item 3 but only removes. Test names come from the name field.
INSTANTIATE_TEST_SUITE_P(Options, ContactEntry,
                         ::testing::Values(ContactCase{"SameSize", false, true, "0", 0, 0},
                                           ContactCase{"NewSize", false, true, "2", 1, 1},
                                           ContactCase{"SwitchedOn", true, true, "", 0, 1},
                                           ContactCase{"SwitchedOff", false, false, "3", 1, 0},
                                           ContactCase{"StaysOff", true, false, "1", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Options, FontsComeFromTheDialogOrTheHost) {
  StartWith();
  Open();
  ui::Set(kForm, "pcOptions", "1");
  // The answer is queued before the click. The dialog itself opens with the edit's current font,
  // Comic Sans MS.
  ui::AnswerNextDialog({.kind = ui::DialogAnswer::Kind::kFont, .fontName = u"Georgia", .fontSize = 28,
                        .fontStyle = platform::kFontItalic, .fontColor = 0x0000FF});
  ui::Click(kForm, "btnFont");
  EXPECT_EQ(headless::Dialogs().back().font.name, u"Comic Sans MS") << "the dialog starts with the edit's font";
  EXPECT_EQ(Form().edContact.GetFont().name, u"Georgia");
  // At Georgia 28 the edit outgrows the button, so the group box height now follows the edit's
  // bottom edge.
  EXPECT_GT(Form().edContact.Bounds().Height(), Form().btnFont.Bounds().Height());
  EXPECT_EQ(Form().gbContactList.Bounds().Height(),
            Form().edContact.Bounds().bottom + Form().lblGetStandard.Bounds().Height() + 6);
  // The link resets the edit to Tahoma 8 regular, and those are the values saved.
  ui::Click(kForm, "lblGetStandard");
  const platform::Font& standard = Form().edContact.GetFont();
  EXPECT_EQ(standard.name, u"Tahoma");
  EXPECT_EQ(standard.size, 8);
  EXPECT_EQ(standard.style, 0);
  Ok();
  SettingsRecord& block = Saved();
  EXPECT_EQ(Text(block.FontName), u"Tahoma");
  EXPECT_EQ(block.FontSize, 8);
  EXPECT_EQ(block.FontStyle, 0u);
}

TEST_F(Options, ThePopupMenuOpensTheWindows) {
  StartWith();
  // The menu position is passed by address, cast to a host word.
  const std::int32_t point[2] = {5, 5};
  Host().Send(MsgContactMenu, 0, 0, reinterpret_cast<HostWord>(point));
  // Each choice is made on a menu sent afresh. The log item is disabled when there is no log, so
  // choosing it throws.
  EXPECT_THROW(ui::ChooseMenuItem(1), ui::UiError) << "the log item is disabled without a log";
  Host().Send(MsgContactMenu, 0, 0, reinterpret_cast<HostWord>(point));
  ui::ChooseMenuItem(3);
  EXPECT_TRUE(Form().window.Visible());
  Host().Send(MsgContactMenu, 0, 0, reinterpret_cast<HostWord>(point));
  ui::ChooseMenuItem(4);
  EXPECT_TRUE(headless::FindForm("TAboutForm")->Visible());
}

}  // namespace
}  // namespace orbuno::testing
