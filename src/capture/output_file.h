#pragma once
// A file made of the run's frames: a screenshot, a recording. The output stack keeps a
// list of them and calls each in turn after the screen has shown a frame.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "runtime/display.h"
#include "runtime/result.h"

namespace intro {

// Whether the file name `path` ends in `ending` (written in lower case), in any case of
// its letters: the ending picks an output file's format.
inline bool hasEnding(std::string_view path, std::string_view ending) {
  return path.size() >= ending.size() &&
         std::equal(
             ending.begin(), ending.end(), path.end() - static_cast<long>(ending.size()),
             [](char e, char p) { return std::tolower(static_cast<unsigned char>(p)) == e; });
}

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
