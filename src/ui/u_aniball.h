// The round, borderless window that shows an answer on the ball: it plays
// the clip once and writes the answer onto its last picture.
#pragma once

#include <memory>
#include <string>

#include "avi/dcAVI.h"
#include "platform/controls.h"

namespace orbuno {

class TAnimForm {
 public:
  // The rectangle on the ball where the answer is written (player client coordinates).
  static constexpr platform::Rect kAnswerRect{140, 160, 260, 250};

  explicit TAnimForm(platform::AviServices& services = platform::DefaultAviServices());
  // A pass still running stops as the player goes: its stop event must not
  // write an answer that has gone before it.
  ~TAnimForm() { aviBall.OnStop = nullptr; }
  TAnimForm(const TAnimForm&) = delete;
  TAnimForm& operator=(const TAnimForm&) = delete;
  void SetAviFile(std::u16string path) { FAviFile = std::move(path); }
  const std::u16string& AviFile() const { return FAviFile; }
  void SetAnswer(std::u16string answer) { FAnswer = std::move(answer); }
  const std::u16string& Answer() const { return FAnswer; }

  // Shows the window: a hidden window plays the clip anew (FormShow); a
  // visible one only comes to the front.
  void ShowBall();
  // Whether the pass is over (the player stands past the clip's last frame).
  bool PassOver() const;

  platform::Form window;
  TDCAVIPlayer aviBall;

  // Handlers.
  void FormCreate();
  void FormShow();
  void aviBallStop(TDCAVIPlayer& sender);
  void CheckAndClose();
  void aviMouseDown(platform::MouseButton button, platform::Point at);
  void aviMouseMove(platform::Point at);
  void aviMouseUp(platform::MouseButton button, platform::Point at);

 private:
  // Writes an answer on the ball's surface, as the pass's end does.
  void WriteAnswer(platform::NativeHandle surface, const std::u16string& answer);

  bool FDragging = false;
  platform::Point FDragStart;
  std::u16string FAviFile;
  std::u16string FAnswer;
};

}  // namespace orbuno
