/*
 * Sends the model's frames to the terminal session and turns screens into screenshot files.
 * Pending resize and continue signals are taken before each rendering, because they decide whether
 * the renderer may still trust its grid. After the first failed write, present() and refresh()
 * return at once.
 */
#include "platform/terminal_display.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace intro {

void applyTerminalSize(TerminalCaps& caps, TerminalSession::Size size) {
  if (size.rows > 0) caps.rows = size.rows;
  if (size.columns > 0) caps.columns = size.columns;
}

void TerminalDisplay::takeSignals() {
  // Both signals are asked for before either is acted on; setCaps() also invalidates, so a resize
  // covers a simultaneous continue.
  const bool resized = TerminalSession::takeResized();
  const bool continued = TerminalSession::takeContinued();
  if (resized) {
    TerminalCaps caps = renderer_.caps();
    applyTerminalSize(caps, session_.size());
    renderer_.setCaps(caps);
  } else if (continued) {
    renderer_.invalidate();
  }
}

void TerminalDisplay::write(const std::string& bytes) {
  const TerminalCaps& caps = renderer_.caps();
  if (caps.rows < TextScreen::kRows || caps.columns < TextScreen::kMaxColumns) clipped_ = true;
  if (!bytes.empty() && !writeAll(session_.fd(), bytes)) lost_ = true;
}

void TerminalDisplay::present(const TextScreen& screen, FrameKind) {
  if (lost_) return;
  takeSignals();
  // Kept as a copy so that refresh() can redraw without a new frame from the model.
  last_ = screen;
  write(renderer_.render(screen));
}

void TerminalDisplay::refresh() {
  if (lost_ || !last_) return;
  takeSignals();
  write(renderer_.render(*last_));
}

std::string screenshotBin(const TextScreen& screen) {
  std::string out;
  out.reserve(TextScreen::kRows * TextScreen::kMaxColumns * 2);
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    for (int c = 1; c <= TextScreen::kMaxColumns; ++c) {
      // Columns past a narrower screen get a default cell, which keeps rows at 160 bytes: row 2,
      // column 1 is always at offset 160.
      const ScreenCell cell = c <= screen.columns() ? visibleCell(screen, r, c) : ScreenCell{};
      out += static_cast<char>(cell.character);
      out += static_cast<char>(cell.attribute);
    }
  }
  return out;
}

std::string screenshotText(const TextScreen& screen) {
  std::string out;
  for (int r = 1; r <= TextScreen::kRows; ++r) {
    for (int c = 1; c <= screen.columns(); ++c) out += cp437ToUtf8(visibleCell(screen, r, c).character);
    out += '\n';
  }
  return out;
}

void ScreenshotDisplay::present(const TextScreen& screen, FrameKind kind) {
  inner_.present(screen, kind);
  if (kind != FrameKind::final) return;
  // The length test comes first because size() - 4 would wrap around for a shorter path.
  const bool binary = path_.size() >= 4 && path_.compare(path_.size() - 4, 4, ".bin") == 0;
  const std::string bytes = binary ? screenshotBin(screen) : screenshotText(screen);
  std::FILE* f = std::fopen(path_.c_str(), "wb");
  if (!f) {
    error_ = path_ + ": " + std::strerror(errno);
    return;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Saved because fclose() may change errno before the message is built.
  const int writeErrno = errno;
  // fclose() stands first so that the file is closed even after a short write; it can also report
  // buffered data that failed to reach the disk.
  if (std::fclose(f) != 0 || !written) {
    error_ = path_ + ": " + std::strerror(written ? errno : writeErrno);
    std::remove(path_.c_str());
  }
}

}  // namespace intro
