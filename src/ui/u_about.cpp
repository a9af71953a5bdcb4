/*
 * Builds the fixed about window. The constructor creates each control as a child of the window,
 * then places them by hard-coded pixel bounds, fonts and texts, and wires the picture's paint
 * handler and the OK button. The window is 271 pixels wide with an 8-pixel margin, so content ends
 * at x = 263. OK only hides the window.
 */
#include "ui/u_about.h"

#include "platform/canvas.h"
#include "platform/controls_picture.h"
#include "ui/resource_bitmap.h"

namespace orbuno {

namespace {

// The fixed texts of the window.
constexpr char16_t kDescription[] =
    u"A crystal ball that answers your yes-or-no questions. Type a question or only think it, "
    u"and the ball shows you its answer.";
constexpr char16_t kDesign[] = u"Quellmark";
constexpr char16_t kAnimation[] = u"Quellmark, drawn in code";
constexpr char16_t kTesting[] = u"The Orbuno team";
constexpr char16_t kThanks[] =
    u"- To the messenger's authors,\r\n  for a host that welcomes plug-ins.\r\n"
    u"- To everyone who asked the ball,\r\n  for questions worth an answer.\r\n"
    u"- To the translators,\r\n  for teaching the ball their languages.";

constexpr platform::Color kHeadingColor = platform::kBlue;

// Returned fresh on each call because Place takes its font by value and moves it into the label.
platform::Font Heading() {
  return {.name = u"Verdana", .size = 8, .color = kHeadingColor, .style = platform::kFontBold};
}

platform::Font Credit() { return {.name = u"Comic Sans MS", .size = 8}; }

// A label of the design's height (13 pixels) at (left, top).
void Place(platform::Label& label, int left, int top, int width, std::u16string text, platform::Font font) {
  // Bounds are given as corners, so right and bottom are left + width and top + 13; for lblAuthor
  // that is 113 to 263.
  label.SetBounds({left, top, left + width, top + 13});
  label.SetFont(std::move(font));
  label.SetText(std::move(text));
}

}  // namespace

TAboutForm::TAboutForm()
    : window("TAboutForm", platform::BorderStyle::kSingle, 271, 339),
      imgBall(&window, "imgBall"),
      lblTitle(&window, "lblTitle"),
      lblDescription(&window, "lblDescription"),
      lblAuthorLabel(&window, "lblAuthorLabel"),
      lblAuthor(&window, "lblAuthor"),
      lblDesignLabel(&window, "lblDesignLabel"),
      lblDesign(&window, "lblDesign"),
      lblAnimationLabel(&window, "lblAnimationLabel"),
      lblAnimation(&window, "lblAnimation"),
      lblTestingLabel(&window, "lblTestingLabel"),
      lblTesting(&window, "lblTesting"),
      lblThanksLabel(&window, "lblThanksLabel"),
      meThanks(&window, "meThanks", true),
      btnOk(&window, "btnOk", true) {
  window.SetText(u"AboutForm");
  window.SetFont({.name = u"Tahoma", .size = 8});
  window.CenterOnScreen();

  // The picture of the design: drawn centred, its lower-left colour see-through.
  ballPicture_ = LoadResourceBitmap("ABOUTBALL");
  // The step LoadGlyphBitmap adds, applied to the member copy that painting uses.
  platform::MakeTransparent(ballPicture_);
  imgBall.SetBounds({8, 8, 8 + 80, 8 + 80});
  imgBall.SetColor(platform::kButtonFace);
  // The handler reads ballPicture_ through this, so it draws whatever the member holds at paint
  // time.
  imgBall.onPaint = [this](platform::NativeHandle surface) {
    // Offsets centre the picture in the 80-pixel square; a 64 by 48 picture gives left 8 and top
    // 16.
    const int left = (80 - ballPicture_.width) / 2, top = (80 - ballPicture_.height) / 2;
    platform::Canvas(surface).DrawBitmap(ballPicture_, {left, top, left + ballPicture_.width, top + ballPicture_.height});
  };

  Place(lblTitle, 94, 8, 169, u"The Orbuno", {.name = u"Verdana", .size = 8, .style = platform::kFontBold});
  lblTitle.SetAlignment(platform::Alignment::kCenter);
  lblDescription.SetWordWrap(true);
  lblDescription.SetAlignment(platform::Alignment::kCenter);
  // The description runs from just under the title to y = 88, level with the bottom of the ball
  // image.
  lblDescription.SetBounds({94, 27, 94 + 169, 27 + 61});
  lblDescription.SetText(kDescription);

  // Headings on the left, credits right-aligned to x = 263: aligned before
  // their texts come, so that each sizes to its text leftwards from there.
  for (platform::Label* credit : {&lblAuthor, &lblDesign, &lblAnimation, &lblTesting})
    credit->SetAlignment(platform::Alignment::kRight);
  // Each heading and credit pair sits 19 pixels below the previous one, the credit one pixel above
  // its heading.
  Place(lblAuthorLabel, 8, 104, 80, u"Автор:", Heading());
  Place(lblAuthor, 263 - 150, 103, 150, u"", Credit());
  Place(lblDesignLabel, 8, 123, 80, u"Дизайн:", Heading());
  Place(lblDesign, 263 - 150, 122, 150, kDesign, Credit());
  Place(lblAnimationLabel, 8, 142, 80, u"Анимация:", Heading());
  Place(lblAnimation, 263 - 150, 141, 150, kAnimation, Credit());
  Place(lblTestingLabel, 8, 161, 100, u"Тестирование:", Heading());
  Place(lblTesting, 263 - 150, 160, 150, kTesting, Credit());
  Place(lblThanksLabel, 80, 185, 120, u"Благодарности:", Heading());

  // The memo spans 8 to 263; with button-face colour, no border and read-only, it shows the CR-LF
  // separated thanks as fixed text.
  meThanks.SetBounds({8, 204, 8 + 255, 204 + 96});
  meThanks.SetColor(platform::kButtonFace);
  meThanks.SetReadOnly(true);
  meThanks.SetBorder(false);
  meThanks.SetFont(Credit());
  meThanks.SetText(kThanks);

  btnOk.SetBounds({94, 306, 94 + 75, 306 + 25});
  btnOk.SetText(u"OK");
  btnOk.onClick = [this] { btnOkClick(); };
}

// Hiding keeps the window and its controls alive, so it can be shown again as it was.
void TAboutForm::btnOkClick() { window.Hide(); }

}  // namespace orbuno
