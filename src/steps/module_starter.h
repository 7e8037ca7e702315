#pragma once
// Starting the main module in the intro's place: the one thing about the hand-over that
// only the platform can do.

#include <cstdint>
#include <span>

#include "runtime/file_system.h"
#include "steps/hand_over_image.h"
#include "steps/module_header.h"

namespace intro {

class ModuleStarter {
 public:
  virtual ~ModuleStarter() = default;

  // The machine the module's header is checked against, asked at the moment of the check.
  virtual ModuleHost host() = 0;

  // What the module's end of the run will need to give the user's terminal back.
  virtual TerminalHandBack terminalHandBack() = 0;

  // Takes the module's code, the next `size` bytes of `file`, straight into the place it
  // will start from, so that the code never has to fit in the program's own memory; the
  // file is left just after them. Returns the bytes taken, fewer than `size` only where
  // the file ends. Raises ServiceFailure 7 when there is no room, or the error number of
  // a read failure.
  virtual std::uint64_t takeCode(InputFile& file, std::uint32_t size) = 0;

  // Places the next `size` bytes of `file` (the module's data or its text constants) at
  // offset `at` of the hand-over image, taken as the code is. Returns the bytes placed,
  // fewer than `size` only where the file ends; raises as takeCode does.
  virtual std::uint64_t placeInImage(InputFile& file, std::uint32_t size, std::uint64_t at) = 0;

  // Starts the code taken in the program's place, handing it the image: `image.head`
  // at its start, the parts placed, and `image.tail` at `image.tailAt`. On success it
  // does not return. Raises ServiceFailure 206 when the platform cannot start the code, 7
  // when there is no room to place the image. A starter that only checks returns
  // normally once it has found the module fit to start.
  virtual void start(const ImageFrame& image) = 0;
};

}  // namespace intro
