#include "ui/u_aniball.h"

#include "platform/canvas.h"
#include "platform/raster.h"
#include "platform/text.h"

namespace orbuno {

using namespace platform;

TAnimForm::TAnimForm(AviServices& services)
    : window("TAnimForm", BorderStyle::kNone, 400, 400), aviBall(&window, "aviBall", services) {
  window.SetColor(kButtonFace);
  window.CenterOnScreen();
  // The player fills the client area and shows the window's colour when no clip is open.
  aviBall.SetAutoSize(false);
  aviBall.SetTransparent(false);
  aviBall.SetBounds({0, 0, 400, 400});
  aviBall.SetPosition(0);
  aviBall.OnStop = [this](TDCAVIPlayer& sender) { aviBallStop(sender); };
  FormCreate();
}

void TAnimForm::FormCreate() {
  window.SetElliptic(true);
  aviBall.onMouseDown = [this](MouseButton button, Point at) { aviMouseDown(button, at); };
  aviBall.onMouseMove = [this](Point at) { aviMouseMove(at); };
  aviBall.onMouseUp = [this](MouseButton button, Point at) { aviMouseUp(button, at); };
  aviBall.onDoubleClick = [this] { CheckAndClose(); };
  // A repaint brings the player's last picture back; the answer written on
  // it comes back over it.
  aviBall.onPaint = [this, playerPaint = aviBall.onPaint](NativeHandle surface) {
    if (playerPaint) playerPaint(surface);
    if (PassOver() && !aviBall.Text().empty()) WriteAnswer(surface, aviBall.Text());
  };
}

void TAnimForm::ShowBall() {
  if (!window.Visible()) {
    FormShow();
    window.Show();
  }
  window.BringToFront();
}

void TAnimForm::FormShow() {
  aviBall.SetText(u"");
  aviBall.SetFileName(platform::ToUtf8(FAviFile));
  // An endless play of the current range, stopped at once by the pass below.
  aviBall.SetActive(true);
  aviBall.Play(0, std::uint16_t(aviBall.FrameCount()), 1);
}

void TAnimForm::aviBallStop(TDCAVIPlayer&) {
  WindowSurface surface(aviBall);
  if (!surface.Surface()) return;
  WriteAnswer(surface.Surface(), FAnswer);
  // The player's (unseen) text tells a driver outside which answer the ball
  // shows, and the ball which answer to write again when it repaints.
  if (PassOver()) aviBall.SetText(FAnswer);
}

void TAnimForm::WriteAnswer(NativeHandle surface, const std::u16string& answer) {
  Canvas canvas(surface);
  canvas.SetTransparentBackground();
  // The surface's usual font, in Comic Sans MS with a character height of 7 pixels.
  Font font;
  font.name = u"Comic Sans MS";
  font.height = 7;
  font.color = kWhite;
  canvas.DrawText(answer, kAnswerRect, font, kTextCenter | kTextWordBreak);
}

bool TAnimForm::PassOver() const { return aviBall.Position() >= aviBall.FrameCount(); }

void TAnimForm::CheckAndClose() {
  if (PassOver()) window.Hide();
}

void TAnimForm::aviMouseDown(MouseButton button, Point at) {
  if (button != MouseButton::kLeft) return;
  FDragging = true;
  FDragStart = at;
}

void TAnimForm::aviMouseMove(Point at) {
  if (!FDragging) return;
  Rect bounds = window.Bounds();
  const int dx = at.x - FDragStart.x, dy = at.y - FDragStart.y;
  window.SetBounds({bounds.left + dx, bounds.top + dy, bounds.right + dx, bounds.bottom + dy});
}

void TAnimForm::aviMouseUp(MouseButton button, Point) {
  if (button == MouseButton::kLeft) FDragging = false;
  if (button == MouseButton::kRight) CheckAndClose();
}

}  // namespace orbuno
