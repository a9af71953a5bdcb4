// The about window: the ball's picture, the title with the version, a short
// description and the credits.
#pragma once

#include "platform/controls.h"
#include "platform/custom_control.h"
#include "platform/imaging/imaging.h"

namespace orbuno {

class TAboutForm {
 public:
  TAboutForm();

  void btnOkClick();

  platform::Form window;  // first: its controls go before it
  platform::CustomControl imgBall;  // the ball, centred, its key colour transparent
  platform::Label lblTitle;
  platform::Label lblDescription;
  platform::Label lblAuthorLabel;
  platform::Label lblAuthor;
  platform::Label lblDesignLabel;
  platform::Label lblDesign;
  platform::Label lblAnimationLabel;
  platform::Label lblAnimation;
  platform::Label lblTestingLabel;
  platform::Label lblTesting;
  platform::Label lblThanksLabel;
  platform::Edit meThanks;
  platform::Button btnOk;

 private:
  platform::Bitmap ballPicture_;
};

}  // namespace orbuno
