#include "terminal/terminal_display.h"

#include <sched.h>

namespace intro {

void applyTerminalSize(TerminalCaps& caps, std::optional<TerminalSession::Size> size) {
  if (!size) return;
  caps.rows = size->rows;
  caps.columns = size->columns;
}

void TerminalDisplay::takeSignals() {
  if (!session_) return;
  const bool resized = TerminalSession::takeResized();
  const bool continued = TerminalSession::takeContinued();
  if (resized) {
    TerminalCaps caps = renderer_.caps();
    applyTerminalSize(caps, session_->size());
    renderer_.setCaps(caps);
  } else if (continued) {
    renderer_.invalidate();
  }
}

void TerminalDisplay::write(const std::string& bytes) {
  const TerminalCaps& caps = renderer_.caps();
  if (caps.rows < TextScreen::kRows || caps.columns < TextScreen::kMaxColumns) {
    clippedTo_ = TerminalSession::Size{caps.rows, caps.columns};
  }
  if (!bytes.empty() && !out_.write(bytes)) lost_ = true;
}

void TerminalDisplay::present(const TextScreen& screen, FrameKind kind) {
  if (lost_) return;
  takeSignals();
  last_ = screen;
  write(renderer_.render(screen));
  // A pseudo-terminal passes what was written on to its reader by work the kernel queues
  // on this CPU. After the other frames the program sleeps and that work runs at once;
  // after a finished or the final one it goes straight on (loading or starting the main
  // module, giving the terminal back) and would hold the frame up by most of a millisecond.
  if (kind != FrameKind::beforeWait) sched_yield();
}

void TerminalDisplay::redraw() {
  if (lost_ || !last_) return;
  renderer_.invalidate();
  write(renderer_.render(*last_));
}

void TerminalDisplay::refresh() {
  if (lost_ || !last_) return;
  takeSignals();
  write(renderer_.render(*last_));
}

}  // namespace intro
