#pragma once
// Displays for the model's frames: terminal bytes (to the terminal, a recording, or
// both) and nothing at all (headless). Screenshots are in screenshot.h.

#include "platform/byte_sink.h"
#include "platform/frame_renderer.h"
#include "runtime/display.h"

namespace intro {

class TerminalDisplay final : public Display {
 public:
  TerminalDisplay(ByteSink& out, TerminalCaps caps) : out_(out), renderer_(caps) {}
  // One write per frame. A terminal that went away ends the output, not the program:
  // the intro runs on with nobody watching and ends as it would.
  void present(const TextScreen& screen, FrameKind kind) override;
  bool lost() const { return lost_; }
  FrameRenderer& renderer() { return renderer_; }

 private:
  ByteSink& out_;
  FrameRenderer renderer_;
  bool lost_ = false;
};

class HeadlessDisplay final : public Display {
 public:
  void present(const TextScreen&, FrameKind) override {}
};

}  // namespace intro
