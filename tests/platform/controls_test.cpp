// The control kinds of the common control model, on the headless window system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/controls.h"
#include "platform/controls_choice.h"
#include "platform/controls_list.h"
#include "platform/controls_pages.h"
#include "platform/controls_picture.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/headless.h"
#include "platform/metrics.h"
#include "platform/text.h"
#include "ui/resource_bitmap.h"

namespace orbuno::platform {
namespace {

// Clears the message boxes and dialogs recorded by earlier tests and turns message-box echoing
// off, so each test sees only its own.
class Controls : public ::testing::Test {
 protected:
  Controls() {
    headless::ClearMessageBoxes();
    headless::SetEchoMessageBoxes(false);
    headless::ClearDialogs();
  }
  // Members are built before the constructor body runs, so this form exists before the headless
  // records are cleared.
  Form form{"TTestForm", BorderStyle::kSingle, 300, 200};
};

TEST_F(Controls, PagesShowOnlyTheActivePageAndHideWhatIsOnTheOthers) {
  PageControl pages(&form, "pc");
  pages.SetBounds({0, 0, 200, 150});
  TabSheet first(&pages, "first"), second(&pages, "second");
  Button onSecond(&second, "b");
  form.Show();
  // A new page control shows its first page.
  EXPECT_EQ(pages.ActivePageIndex(), 0);
  EXPECT_TRUE(first.Visible());
  EXPECT_FALSE(second.Visible());
  EXPECT_FALSE(onSecond.Reachable()) << "a control on a hidden page is out of the user's reach";
  int changes = 0;
  pages.onChange = [&] { ++changes; };
  // Choosing the page already shown, or page 5 of two, changes nothing and fires no onChange: one
  // change in all.
  pages.UserSelectPage(1);
  pages.UserSelectPage(1);
  pages.UserSelectPage(5);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(onSecond.Reachable());
  // The shown page fills the control's display rectangle.
  EXPECT_EQ(second.Bounds(), pages.DisplayRect());
}

TEST_F(Controls, ChoicesFireOnlyWhenTheUserChangesThem) {
  RadioGroup group(&form, "rg");
  group.SetItems({u"a", u"b"});
  // Set from code before onClick is assigned; UserSelect(0) then picks the current item, and 2 is
  // past the two items, so only UserSelect(1) fires.
  group.SetItemIndex(0);
  int clicks = 0;
  group.onClick = [&] { ++clicks; };
  group.UserSelect(0);
  group.UserSelect(1);
  group.UserSelect(2);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(group.ItemIndex(), 1);
  group.SetEnabled(false);
  group.UserSelect(0);
  EXPECT_EQ(group.ItemIndex(), 1) << "a disabled group refuses";

  ComboBox list(&form, "cb");
  list.SetItems({u"", u"", u""});
  // SetItem at an index equal to Count appends; u'0' + i spells the digit, giving item0 to item3.
  for (int i = 0; i < 4; ++i) list.SetItem(i, u"item" + std::u16string(1, char16_t(u'0' + i)));
  EXPECT_EQ(list.Count(), 4) << "the fourth item is appended, the first three replaced";
  // -2147483647 - 1 is the lowest int, written this way because 2147483648 does not fit in int.
  for (const int outside : {-1, 5, -2147483647 - 1}) list.SetItem(outside, u"lost");
  EXPECT_EQ(list.Items(), (std::vector<std::u16string>{u"item0", u"item1", u"item2", u"item3"}))
      << "indexes before the first item or past the end are ignored";
  list.SelectText(u"item2");
  EXPECT_EQ(list.ItemIndex(), 2);
  EXPECT_EQ(list.Text(), u"item2");
  // Text matching no item clears both the selection and the text.
  list.SelectText(u"none");
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(list.Text(), u"");
}

TEST_F(Controls, SpinEditKeepsItsValueInTheFullRange) {
  SpinEdit spin(&form, "se");
  spin.SetRange(0, 2147483647);
  struct Case {
    std::int64_t typed;
    std::int32_t kept;
  } cases[] = {{0, 0}, {2147483647, 2147483647}, {2147483648LL, 2147483647}, {-5, 0}, {1500, 1500}};
  for (const Case& c : cases) {
    spin.UserSetValue(c.typed);
    EXPECT_EQ(spin.Value(), c.kept) << c.typed;
    EXPECT_EQ(ToUtf8(spin.Text()), std::to_string(c.kept));
  }
}

TEST_F(Controls, ListRowsKeepTheSelectionOnTheSameRow) {
  ListView list(&form, "lv");
  list.SetColumns({{u"A", 10}, {u"B", 20}});
  for (const char16_t* name : {u"r0", u"r1", u"r2"}) list.AddRow({name, name});
  list.UserSelectRow(2);
  // Row 2 is selected; removing row 0 moves it to 1, and removing row 1 then leaves no selection.
  list.DeleteRow(0);
  EXPECT_EQ(list.Selected(), 1) << "rows above the selection go: it moves up with its row";
  list.DeleteRow(1);
  EXPECT_EQ(list.Selected(), -1) << "the selected row is gone";
  list.UserCheckRow(0, true);
  EXPECT_TRUE(list.RowChecked(0));
  unsigned released = 0;
  list.onKeyUp = [&](unsigned key) { released = key; };
  // The key code reaches onKeyUp unchanged.
  list.UserKeyUp(46);
  EXPECT_EQ(released, 46u);
}

TEST_F(Controls, RightAlignedLabelsGrowToTheLeft) {
  Label label(&form, "lbl");
  label.SetAlignment(Alignment::kRight);
  label.SetBounds({100, 10, 100, 23});
  label.SetText(u"Font:");
  // After SetText the label ends at x 100 and is exactly as wide as its text.
  EXPECT_EQ(label.Bounds().right, 100);
  EXPECT_EQ(label.Bounds().Width(), TextWidth(label.GetFont(), u"Font:"));
  EXPECT_GT(label.Bounds().Width(), 0);
}

TEST_F(Controls, EscapePressesTheCancelButton) {
  Button ok(&form, "ok", true), cancel(&form, "cancel");
  cancel.SetCancel(true);
  int cancelled = 0;
  cancel.onClick = [&] { ++cancelled; };
  // Escape on the form clicks the button marked as cancel, once.
  form.UserPressEscape();
  EXPECT_EQ(cancelled, 1);
}

TEST_F(Controls, DialogsTakeTheQueuedAnswersInOrderAndCancelWithoutOne) {
  // The first Execute takes the queued file answer; the second finds the queue empty and returns
  // false as a cancel.
  headless::QueueDialogAnswer({headless::DialogAnswer::Kind::kFile, u"/tmp/a.ini", {}});
  OpenDialog open;
  open.filter = u"Ini|*.ini";
  open.initialDir = u"/tmp/";
  EXPECT_TRUE(open.Execute(form.Handle()));
  EXPECT_EQ(open.fileName, u"/tmp/a.ini");
  EXPECT_FALSE(open.Execute(form.Handle()));
  FontDialog fonts;
  headless::QueueDialogAnswer({headless::DialogAnswer::Kind::kFont, u"", {.name = u"Arial", .size = 12}});
  EXPECT_TRUE(fonts.Execute(form.Handle()));
  EXPECT_EQ(fonts.font.name, u"Arial");
  // Each shown dialog is recorded: two open dialogs and one font dialog, the first keeping its
  // filter and initial folder.
  ASSERT_EQ(headless::Dialogs().size(), 3u);
  EXPECT_EQ(headless::Dialogs()[0].initialDir, u"/tmp/");
  EXPECT_EQ(headless::Dialogs()[0].filter, u"Ini|*.ini");
}

TEST(ResourceBitmaps, TheFourButtonPicturesAreTransparentAtTheirLowerLeftColour) {
  for (const char* name : {"RELOAD", "ADD", "DELETE", "CLEAR"}) {
    Bitmap picture = LoadResourceBitmap(name);
    ASSERT_EQ(picture.width, 20) << name;
    ASSERT_EQ(picture.height, 20) << name;
    MakeTransparent(picture);
    int clear = 0, solid = 0;
    // Alpha is every fourth byte from index 3 of the RGBA buffer; zero counts as clear.
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) (picture.rgba[i] ? solid : clear)++;
    // (19 * 20) * 4 + 3 = 1523 is the alpha of the first pixel of the last row of a 20-wide
    // picture, its lower left corner, whose colour MakeTransparent turns clear.
    EXPECT_EQ(picture.rgba[(19 * 20) * 4 + 3], 0) << name;
    EXPECT_GT(clear, 100) << name;
    EXPECT_GT(solid, 20) << name << " draws something";
  }
  // An unknown picture name throws std::runtime_error.
  EXPECT_THROW(LoadResourceBitmap("NOSUCH"), std::runtime_error);
}

TEST(Folders, ListFilesOfOneExtensionSkippingFolders) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "orbuno-folders-test";
  fs::remove_all(dir);
  // A folder named sub.ini must be skipped although its name matches.
  fs::create_directories(dir / "sub.ini");
  for (const char* name : {"a.ini", "B.INI", "c.txt", "d.ini.bak"}) std::ofstream(dir / name) << "x";
  std::vector<std::u16string> names = ListFiles(FromUtf8(dir.string()), u".ini");
  std::sort(names.begin(), names.end());
  // The extension matches without regard to case (B.INI) and only at the end (not d.ini.bak); the
  // names are sorted first, and "B" sorts before "a".
  EXPECT_EQ(names, (std::vector<std::u16string>{u"B.INI", u"a.ini"}));
  // A missing folder yields an empty list.
  EXPECT_TRUE(ListFiles(FromUtf8((dir / "missing").string()), u".ini").empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orbuno::platform
