#include "ui/u_aniball.h"

namespace orbuno {

TAnimForm::TAnimForm() : window("TAnimForm", platform::BorderStyle::kNone, 400, 400) {
  window.SetColor(platform::kButtonFace);
  window.SetElliptic(true);
  window.CenterOnScreen();
}

}  // namespace orbuno
