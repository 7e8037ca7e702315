/*
 * Makes a single screen mode call, run as the step at position 0x0400.
 */
#include "intro/intro_screen.h"

#include "intro/code_positions.h"

namespace intro {

void drawIntroScreen(Runtime& rt, const ArticleLines&) {
  rt.step(0x0400, [&] { rt.screen.setScreenMode(0, 0, 0, 0); });
}

}  // namespace intro
