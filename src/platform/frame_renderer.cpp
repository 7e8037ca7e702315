/*
 * Compares each new screen with the grid of cells last sent and builds escape sequences for the
 * differences. The grid, cursor and attribute fields describe the terminal only if every returned
 * string reaches it, in order. Once that no longer holds, invalidate() has to come before the next
 * render().
 */
#include "platform/frame_renderer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace intro {

ScreenCell visibleCell(const TextScreen& screen, int row, int column) {
  if (!screen.mode().isText()) return ScreenCell{0x20, 0x00};
  return screen.cell(row, column);
}

void FrameRenderer::moveTo(std::string& out, int row, int column) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  // A forward step within the row is sent as a relative move: from column 10 to 14 it is ESC[4C,
  // and a step of one drops the count.
  if (row == cursorRow_ && column > cursorColumn_ && cursorColumn_ > 0) {
    const int n = column - cursorColumn_;
    out += n == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(n) + "C";
  } else if (column == 1) {
    out += "\x1b[" + std::to_string(row) + "H";
  } else {
    out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

void FrameRenderer::setAttribute(std::string& out, std::uint8_t attribute) {
  if (attribute_ == attribute) return;
  out += "\x1b[" + sgrParameters(attribute, caps_.depth) + 'm';
  attribute_ = attribute;
}

std::string FrameRenderer::render(const TextScreen& screen) {
  std::string body;
  const int columns = screen.mode().isText() ? screen.columns() : TextScreen::kMaxColumns;
  // Switching between screen widths drops the grid, so columns beyond a narrower screen are
  // cleared too.
  if (columns != shownColumns_) {
    valid_ = false;
    shownColumns_ = columns;
  }
  if (!valid_) {
    // Unknown contents: clear in the default colours, then every cell is written.
    body += "\x1b[0m\x1b[H\x1b[2J";
    cursorRow_ = 1;
    cursorColumn_ = 1;
    // No 8-bit attribute equals -1, so the first cell written always sends its colours.
    attribute_ = -1;
  }
  const int rows = std::min(caps_.rows, static_cast<int>(TextScreen::kRows));
  const int visibleColumns = std::min(caps_.columns, columns);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= visibleColumns; ++c) {
      const ScreenCell cell = visibleCell(screen, r, c);
      ScreenCell& shown = shown_[r - 1][c - 1];
      if (valid_ && shown == cell) continue;
      moveTo(body, r, c);
      setAttribute(body, cell.attribute);
      body += cp437ToUtf8(cell.character);
      shown = cell;
      // At the terminal's last column terminals differ in where the cursor stays; the
      // next write then positions absolutely.
      if (c < caps_.columns) {
        ++cursorColumn_;
      } else {
        cursorRow_ = 0;
        cursorColumn_ = 0;
      }
    }
  }
  valid_ = true;
  // Bells are counted over the renderer's life, so a full redraw doesn't sound old ones again.
  while (bellsSounded_ < screen.bellCount()) {
    body += '\a';
    ++bellsSounded_;
  }
  if (body.empty()) return body;
  if (!caps_.synchronizedUpdate) return body;
  return "\x1b[?2026h" + body + "\x1b[?2026l";
}

}  // namespace intro
