#pragma once
// Displays for the model's frames: the real terminal, nothing at all (headless), and a
// wrapper that keeps a screenshot of the final frame.

#include <optional>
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
  // Redraws the last frame in full if the terminal was resized or the program continued
  // after a stop; otherwise does nothing.
  void refresh();
  bool lost() const { return lost_; }
  // Whether some frame did not fit the terminal and was cut to its size.
  bool clipped() const { return clipped_; }
  FrameRenderer& renderer() { return renderer_; }

 private:
  void takeSignals();
  void write(const std::string& bytes);

  TerminalSession& session_;
  FrameRenderer renderer_;
  std::optional<TextScreen> last_;
  bool lost_ = false;
  bool clipped_ = false;
};

// The terminal's size into `caps`, where the terminal tells it.
void applyTerminalSize(TerminalCaps& caps, TerminalSession::Size size);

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
