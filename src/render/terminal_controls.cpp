#include "render/terminal_controls.h"

namespace intro {
std::string enterSequence(TerminalControls controls) {
  std::string out;
  if (controls.alternateScreen) out += control::kAlternateScreenOn;
  if (controls.cursorVisibility) out += control::kCursorHidden;
  // No autowrap: the bottom-right cell can be written, and narrow rows clip.
  out += control::kAutowrapOff;
  out += control::kResetRendition;
  out += control::kCursorHome;
  out += control::kEraseDisplay;
  return out;
}

std::string restoreSequence(TerminalControls controls) {
  std::string out;
  // In case a frame was cut off in the middle of its update.
  if (controls.synchronizedUpdate) out += control::kSynchronizedUpdateEnd;
  out += control::kResetRendition;
  out += control::kAutowrapOn;
  out += control::kCursorHome;
  out += control::kEraseDisplay;
  if (controls.cursorVisibility) out += control::kCursorShown;
  if (controls.alternateScreen) out += control::kAlternateScreenOff;
  return out;
}

std::string toNormalScreenSequence(TerminalControls controls) {
  if (!controls.alternateScreen) return {};
  return std::string(control::kAlternateScreenOff) + std::string(control::kAutowrapOn);
}

std::string backFromNormalScreenSequence(TerminalControls controls) {
  if (!controls.alternateScreen) return {};
  return std::string(control::kAutowrapOff) + std::string(control::kAlternateScreenOn);
}

}  // namespace intro
