// How far a clip being made has come, on stderr while it is a terminal:
// "picture N of TOTAL" rewritten in place, as encoders show it, and
// nothing at all when stderr goes to a file or a pipe.
#pragma once

#include <cstdio>

namespace orbuno::avitool {

class Progress {
 public:
  // `total` pictures (0: not known); `to` is shown only when it is a
  // terminal.
  explicit Progress(int total, std::FILE* to = stderr);
  // Ends the line it wrote, if any.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` pictures are made.
  void Show(int done);

 private:
  std::FILE* to_;
  int total_;
  bool shown_ = false;
};

}  // namespace orbuno::avitool
