#include "render/terminal_controls.h"

namespace intro {
namespace {

bool hasAlternateScreen(TerminalControls controls) {
  return controls == TerminalControls::xterm;
}

bool canHideCursor(TerminalControls controls) {
  return controls != TerminalControls::vt100;
}

}  // namespace

std::string enterSequence(TerminalControls controls) {
  std::string out;
  if (hasAlternateScreen(controls)) out += control::kAlternateScreenOn;
  if (canHideCursor(controls)) out += control::kCursorHidden;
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
  if (controls == TerminalControls::xterm) out += control::kSynchronizedUpdateEnd;
  out += control::kResetRendition;
  out += control::kAutowrapOn;
  out += control::kCursorHome;
  out += control::kEraseDisplay;
  if (canHideCursor(controls)) out += control::kCursorShown;
  if (hasAlternateScreen(controls)) out += control::kAlternateScreenOff;
  return out;
}

std::string toNormalScreenSequence(TerminalControls controls) {
  if (!hasAlternateScreen(controls)) return {};
  return std::string(control::kAlternateScreenOff) + std::string(control::kAutowrapOn);
}

std::string backFromNormalScreenSequence(TerminalControls controls) {
  if (!hasAlternateScreen(controls)) return {};
  return std::string(control::kAutowrapOff) + std::string(control::kAlternateScreenOn);
}

}  // namespace intro
