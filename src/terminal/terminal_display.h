#pragma once
// Displays for the model's frames: terminal bytes (to the terminal, a recording, or
// both) and nothing at all (headless). Screenshots are in screenshot.h.

#include <memory>
#include <optional>
#include <string>

#include "render/frame_renderer.h"
#include "runtime/display.h"
#include "terminal/byte_sink.h"
#include "terminal/terminal.h"

namespace intro {

class TerminalDisplay final : public Display {
 public:
  // `session` is the terminal whose resizes and stops are followed; null when the bytes
  // go to a recording only.
  TerminalDisplay(ByteSink& out, TerminalSession* session, const TerminalCaps& caps)
      : out_(out), session_(session), renderer_(caps) {}
  // Writes straight to the session's terminal.
  TerminalDisplay(TerminalSession& session, const TerminalCaps& caps)
      : ownOut_(std::make_unique<FdSink>(session.fd())),
        out_(*ownOut_),
        session_(&session),
        renderer_(caps) {}
  // One write per frame. A terminal that went away ends the output, not the program:
  // the intro runs on with nobody watching and ends as it would.
  void present(const TextScreen& screen, FrameKind kind) override;
  // Redraws the last frame in full if the terminal was resized or the program continued
  // after a stop; otherwise does nothing.
  void refresh();
  // Draws the last frame again in full, whatever the terminal shows now.
  void redraw();
  // The terminal's size when a frame last did not fit it and was cut to it; none while
  // every frame fitted.
  std::optional<TerminalSession::Size> clippedTo() const { return clippedTo_; }
  // The capabilities the frames are drawn with, the terminal's size among them.
  const TerminalCaps& caps() const { return renderer_.caps(); }

 private:
  void takeSignals();
  void write(const std::string& bytes);

  std::unique_ptr<FdSink> ownOut_;
  ByteSink& out_;
  TerminalSession* session_;
  FrameRenderer renderer_;
  std::optional<TextScreen> last_;
  bool lost_ = false;
  std::optional<TerminalSession::Size> clippedTo_;
};

// The terminal's size into `caps`, where the terminal tells it.
void applyTerminalSize(TerminalCaps& caps, std::optional<TerminalSession::Size> size);

class HeadlessDisplay final : public Display {
 public:
  void present(const TextScreen&, FrameKind) override {}
};

}  // namespace intro
