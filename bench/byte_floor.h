#pragma once
// The floor the renderer is held to: the bytes of each frame written straight through,
// row by row, with nothing wasted. Per frame: the UTF-8 bytes of every cell that looks
// different from the frame before, the shortest cursor move to each run of such cells,
// the shortest SGR change before each cell that needs another pen (a blank needs only
// its background), and runs of blanks erased with ECH instead where that is shorter and
// the terminal erases in the current background. The first frame is measured against a
// terminal cleared in its default colours, with the cursor and the pen unknown. No frame
// wrapper (synchronized update) is counted.

#include <cstddef>
#include <vector>

#include "intro_frames.h"
#include "render/palette.h"

namespace intro::bench {

std::vector<std::size_t> floorBytes(const std::vector<IntroFrame>& frames, ColorDepth depth,
                                    bool backColorErase);

}  // namespace intro::bench
