#pragma once
// Where the model's screen becomes visible. The program composes frames in the TextScreen
// and hands each one over before every wait, when its drawing is finished, and once at
// the end.

#include "runtime/text_screen.h"

namespace intro {

enum class FrameKind {
  beforeWait,  // drawn so far must be on screen during the wait
  finished,    // the drawing is complete and the program goes on without a wait: on screen now
  final,       // the screen as the program leaves it: hand-over, stop, or error report
};

class Display {
 public:
  virtual ~Display() = default;
  virtual void present(const TextScreen& screen, FrameKind kind) = 0;
};

}  // namespace intro
