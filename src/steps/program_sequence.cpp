/*
 * Drives the intro from the first text mode to the start of the main module. The stages run in
 * order on one Runtime and collect their results in one block, which the last stage passes on. A
 * FatalError thrown by a stage skips the remaining ones and ends as a report on the screen and an
 * outcome, not as an exception.
 */
#include "steps/program_sequence.h"

#include "runtime/fatal_report.h"
#include "runtime/graphics_window.h"
#include "steps/article.h"
#include "steps/code_positions.h"
#include "steps/hand_over.h"
#include "steps/intro_screen.h"

namespace intro {

void probeGraphicsModes(Runtime& rt, HandOverBlock& block) {
  GraphicsWindow window;
  rt.step(pos::kProbeStart, [&] { block.graphicsMode = 12.0f; });
  rt.trap.armErrorTrap(TrapHandler::probeCountDown);
  for (;;) {
    try {
      rt.step(pos::kProbeAttempt, [&] { rt.screen.setScreenMode(toInt16(block.graphicsMode)); });
      if (block.graphicsMode != 0.0f) {
        // Measuring shares the try with the mode switch, so a trapped error here also moves on to
        // the next lower mode.
        rt.step(pos::kProbeMeasure, [&] {
          window.setLogicalWindow(rt.screen, 0, 0, 1, 1, YDirection::down);
          // The logical window runs from 0 to 1, so 1 maps to the last pixel; adding one turns an
          // index such as 639 into a size of 640.
          block.pixelWidth = toInt16(window.mapToPhysical(rt.screen, 1, Axis::x) + 1);
          block.pixelHeight = toInt16(window.mapToPhysical(rt.screen, 1, Axis::y) + 1);
          window.clearLogicalWindow();
        });
      }
      break;
    } catch (const TrappedError& trapped) {
      if (trapped.handler != TrapHandler::probeCountDown) throw;
      rt.step(pos::kProbeHandler,
              [&] { block.graphicsMode = rt.numeric.toFloat32(block.graphicsMode - 1.0); });
      rt.trap.resumeFailed(pos::kProbeResume);
    }
  }
  rt.trap.disarmErrorTrap(pos::kProbeEnd);
}

IntroOutcome runIntro(Runtime& rt, IntroPorts& ports) {
  IntroOutcome outcome;
  HandOverBlock& block = outcome.block;
  ArticleLines article{};
  try {
    rt.step(pos::kSetTextMode, [&] { rt.screen.setScreenMode(0, 0, 0); });
    rt.step(pos::kStartValue, [&] { block.startValue = 0.0f; });
    loadArticle(rt, ports.files, article);
    rt.step(pos::kDisplayBits, [&] {
      // Bits 4 and 5 become a value from 0 to 3: 0x2D gives 0x20 / 16 = 2.
      block.displayBits = static_cast<std::int16_t>((ports.equipmentByte & 0x30) / 16);
    });
    probeGraphicsModes(rt, block);
    drawIntroScreen(rt, article);
    rt.step(pos::kHandOverValues, [&] {
      block.handOverFlag = kHandOverFlag;
      block.handOverCode = kHandOverCode;
    });
    chainToMain(rt, ports.files, ports.starter, block, "MAIN.TBC");
    outcome.end = IntroOutcome::End::handedOver;
  } catch (const FatalError& fatal) {
    writeFatalErrorReport(rt.screen, fatal.error);
    rt.present(FrameKind::final);
    outcome.end = IntroOutcome::End::fatalError;
    outcome.error = fatal.error;
  }
  return outcome;
}

}  // namespace intro
