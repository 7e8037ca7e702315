#pragma once
// Starting the main module in the intro's place: the one thing about the hand-over that
// only the platform can do.

#include <cstdint>
#include <span>

#include "intro/hand_over_image.h"
#include "intro/module_header.h"

namespace intro {

class ModuleStarter {
 public:
  virtual ~ModuleStarter() = default;

  // The machine the module's header is checked against, asked at the moment of the check.
  virtual ModuleHost host() = 0;

  // What the module's end of the run will need to give the user's terminal back.
  virtual TerminalHandBack terminalHandBack() = 0;

  // Starts `code` in the program's place, handing it `image`; on success it does not
  // return. Raises ServiceFailure 206 when the platform cannot start the code, 7 when there
  // is no room to place the image. A starter that only checks returns normally once it
  // has found the module fit to start.
  virtual void start(std::span<const std::uint8_t> code, std::span<const std::uint8_t> image) = 0;
};

}  // namespace intro
