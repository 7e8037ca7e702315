#pragma once
// A file made of the run's frames: a screenshot, a recording. The output stack keeps a
// list of them and calls each in turn after the screen has shown a frame.

#include <optional>

#include "formats/file_ending.h"
#include "runtime/display.h"
#include "runtime/result.h"

namespace intro {

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Every frame, once the screen has shown it. After the final frame the file is under
  // its name, complete so far: a main module may take the process over right then, and
  // nothing of the intro runs after it.
  virtual void frame(const TextScreen& screen, FrameKind kind) = 0;
  // Completes the file at the end of a run that did not hand over, once the terminal has
  // been given back.
  virtual void finish() = 0;
  // The first failure, "FILE: reason"; none while all is well. A file that could not be
  // written completely is not left behind.
  virtual const std::optional<Failure>& failure() const = 0;
};

}  // namespace intro
