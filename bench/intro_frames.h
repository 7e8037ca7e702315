#pragma once
// The intro's frames as the terminal receives them: the model run on a virtual clock
// against the sample article, with every presented screen kept.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/display.h"
#include "runtime/text_screen.h"

namespace intro::bench {

struct IntroFrame {
  TextScreen screen;
  FrameKind kind;
  std::uint32_t tick;  // the virtual clock when the frame was presented
};

// Runs the whole intro, first frame to hand-over, on the article file `articlePath`
// (read into memory first). A frame that repeats the one before, as the final frame
// repeats the finished title screen, is left out: it reaches no terminal. Throws
// std::runtime_error when the file cannot be read.
std::vector<IntroFrame> recordIntro(const std::string& articlePath);

// The sample article of the source tree.
std::string sampleArticlePath();

}  // namespace intro::bench
