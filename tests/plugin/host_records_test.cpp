// What the plug-in hands the host and takes from it, field by field: the
// fading-window and button records, the contact row's height, and the colour
// in the host's default-font record.
#include "plugin_fixture.h"
#include "ui/u_aniball.h"
#include "ui/u_options.h"
#include "ui_driver.h"

namespace orbuno::testing {
namespace {

namespace ui = host::ui;
const std::string kOptions = "TOptionsForm";

TEST_F(PluginTest, FadingWindowsAndButtonsCarryThePluginsIconAndTheirFixedFields) {
  Start();
  // The plug-in's icon, as its windows carry it.
  const HostWord icon = HostWord(Plugin().AnimForm()->window.Icon());
  ASSERT_NE(icon, 0);
  Host().Send(MsgContactOpen, Plugin().ContactId());
  ui::Click("TQuestionForm", "btFireup");
  ASSERT_EQ(Fades().size(), 1u);
  const host::SentMessage fade = Fades()[0];
  EXPECT_EQ(fade.kind, 1);
  EXPECT_EQ(fade.icon, icon);
  EXPECT_EQ(fade.option1, 1);
  EXPECT_EQ(fade.option2, 0);
  EXPECT_EQ(fade.title, u"The Orbuno");

  const struct {
    std::int32_t wanted, added;
  } buttons[] = {{MsgButtonsWantedA, MsgAddButtonA}, {MsgButtonsWantedB, MsgAddButtonB}};
  for (const auto& button : buttons) {
    Host().Send(button.wanted);
    const std::vector<host::SentMessage> added = Host().SentWith(button.added);
    ASSERT_EQ(added.size(), 1u) << button.added;
    EXPECT_EQ(added[0].icon, icon) << button.added;
    EXPECT_EQ(added[0].reserved, 0) << button.added;
    EXPECT_EQ(added[0].text, u"The Orbuno") << button.added;
  }
  Host().Finish();
}

struct SizeCase {
  const char* item;  // chosen in the picture-size list; the plug-in starts with 20 * 20
  HostWord rowHeight;
};

class NewPictureSize : public PluginTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(NewPictureSize, GivesTheReAddedContactItsRowHeight) {
  Start();
  ASSERT_EQ(Host().SentWith(MsgAddContact).at(0).wParam, 25) << "the 20-pixel picture + 5";
  Host().Send(MsgShowOptions);
  ui::Set(kOptions, "pcOptions", "1");
  ui::Set(kOptions, "cbImageSize", GetParam().item);
  Host().ClearSent();
  ui::Click(kOptions, "btnOk");
  const std::vector<host::SentMessage> added = Host().SentWith(MsgAddContact);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].wParam, GetParam().rowHeight);
  Host().Finish();
}

INSTANTIATE_TEST_SUITE_P(Sizes, NewPictureSize,
                         ::testing::Values(SizeCase{"1", 35}, SizeCase{"2", 45}, SizeCase{"3", 85}),
                         [](const auto& info) { return "Row" + std::to_string(info.param.rowHeight); });

TEST_F(PluginTest, TheHostsDefaultFontGivesTheContactFontItsColour) {
  constexpr std::uint32_t kColor = 0x00345678;  // not the default contact colour
  Start({.fontColor = kColor});
  Host().Send(MsgShowOptions);
  ui::Set(kOptions, "pcOptions", "1");
  ui::Click(kOptions, "lblGetStandard");
  EXPECT_EQ(Plugin().OptionsForm()->edContact.GetFont().color, kColor);
  ui::Click(kOptions, "btnOk");
  EXPECT_EQ(Plugin().ContactFont()->color, kColor);
  Host().Finish();
  EXPECT_EQ(Block().FontColor, kColor);
}

}  // namespace
}  // namespace orbuno::testing
