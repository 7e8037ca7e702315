#include "platform/terminal_display.h"

namespace intro {

void TerminalDisplay::present(const TextScreen& screen, FrameKind) {
  if (lost_) return;
  const std::string bytes = renderer_.render(screen);
  if (!bytes.empty() && !out_.write(bytes)) lost_ = true;
}

}  // namespace intro
