#pragma once
// Displays for the model's frames: the real terminal, nothing at all (headless), and a
// wrapper that keeps a screenshot of the final frame.

#include <string>

#include "platform/frame_renderer.h"
#include "platform/terminal.h"
#include "runtime/display.h"

namespace intro {

class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(TerminalSession& session, TerminalCaps caps)
      : session_(session), renderer_(caps) {}
  // One write per frame. A terminal that went away ends the output, not the program:
  // the intro runs on with nobody watching and ends as it would.
  void present(const TextScreen& screen, FrameKind kind) override;
  bool lost() const { return lost_; }
  FrameRenderer& renderer() { return renderer_; }

 private:
  TerminalSession& session_;
  FrameRenderer renderer_;
  bool lost_ = false;
};

class HeadlessDisplay final : public Display {
 public:
  void present(const TextScreen&, FrameKind) override {}
};

// Writes the screen to `path` at the final frame: ".bin" gives 4000 bytes (character then
// attribute, row-major), anything else the characters as 25 lines of UTF-8.
class ScreenshotDisplay final : public Display {
 public:
  ScreenshotDisplay(Display& inner, std::string path) : inner_(inner), path_(std::move(path)) {}
  void present(const TextScreen& screen, FrameKind kind) override;
  // Empty when the screenshot was written (or not yet due).
  const std::string& error() const { return error_; }

 private:
  Display& inner_;
  std::string path_;
  std::string error_;
};

std::string screenshotBin(const TextScreen& screen);
std::string screenshotText(const TextScreen& screen);

}  // namespace intro
