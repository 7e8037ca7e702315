#pragma once
// The whole program, first step to hand-over, and the graphics-mode probe.

#include <cstdint>

#include "runtime/file_system.h"
#include "runtime/run_error.h"
#include "runtime/runtime.h"
#include "steps/hand_over_block.h"
#include "steps/module_starter.h"

namespace intro {

struct IntroPorts {
  FileSystem& files;
  ModuleStarter& starter;          // starts "MAIN.TBC" in the intro's place
  std::uint8_t equipmentByte = 0;  // the low byte of the PC's equipment list
};

struct IntroOutcome {
  enum class End {
    handedOver,  // the main module was started, or a platform that does not start it stopped
    fatalError,  // the report is on the screen and was presented as the final frame
  };
  End end = End::handedOver;
  RunError error;
  HandOverBlock block;
};

// Runs the intro on `rt`. On a fatal error the report is written and presented before it
// returns; giving the display back is the caller's part.
IntroOutcome runIntro(Runtime& rt, IntroPorts& ports);

// Sets graphicsMode, and for a mode above 0 pixelWidth and pixelHeight.
void probeGraphicsModes(Runtime& rt, HandOverBlock& block);

}  // namespace intro
