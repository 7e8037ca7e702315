#include "render/frame_renderer.h"

#include <algorithm>
#include <utility>

namespace intro {
namespace {

// Beyond this many pieces the greedy order's quadratic search costs more time than its
// bytes are worth; no frame of the intro comes near it.
constexpr std::size_t kGreedyLimit = 400;

int digits(int n) {
  return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// ESC [ n X
int eraseLength(int n) {
  return static_cast<int>(control::kCsi.size()) + 1 + (n == 1 ? 0 : digits(n));
}

// Whether `look` can join `piece` (written with the piece's pen, which may become exact
// when a glyph joins blanks); updates the piece when it can.
bool join(FrameRenderer::Piece& piece, const CellLook& look) {
  if (look.isPlainBlank()) {
    if (piece.blanksOnly) return look.pen.background == piece.pen.background;
    return piece.pen.blankShowsOnlyBackground() && piece.pen.background == look.pen.background;
  }
  if (!piece.blanksOnly) return look.pen == piece.pen;
  if (!look.pen.blankShowsOnlyBackground() || look.pen.background != piece.pen.background) {
    return false;
  }
  piece.blanksOnly = false;
  piece.pen = look.pen;
  return true;
}

FrameRenderer::Piece startPiece(int row, int column, const CellLook& look) {
  FrameRenderer::Piece piece;
  piece.row = row;
  piece.first = piece.last = column;
  piece.blanksOnly = look.isPlainBlank();
  piece.pen = look.pen;
  return piece;
}

}  // namespace

// The bytes of one way to write a frame, and the terminal's state after them.
struct FrameRenderer::Output {
  std::string bytes;
  CursorState cursor;
  std::optional<Pen> pen;
  bool lineDrawing = false;  // the terminal's line-drawing set is on
};

FrameRenderer::FrameRenderer(const TerminalCaps& caps) {
  setCaps(caps);
}

void FrameRenderer::setCaps(const TerminalCaps& caps) {
  caps_ = caps;
  for (int a = 0; a < 256; ++a) pens_[a] = penFor(static_cast<std::uint8_t>(a), caps_.depth);
  glyphs_ = glyphTable(caps_.characterSet, caps_.lineDrawing);
  invalidate();
}

void FrameRenderer::clearScreen(std::string& out, const Grid& target, int rows, int columns) {
  // Clearing in a colour paints the whole terminal, so only a terminal of exactly the
  // screen's size is cleared in the screen's most common background.
  Pen pen;
  if (caps_.backColorErase && caps_.rows == TextScreen::kRows && caps_.columns == columns) {
    std::vector<std::pair<TermColor, int>> counts;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const CellLook& look = target[r][c];
        if (!look.isPlainBlank()) continue;
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& e) { return e.first == look.pen.background; });
        if (it == counts.end()) it = counts.insert(counts.end(), {look.pen.background, 0});
        ++it->second;
      }
    }
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most != counts.end()) pen = backgroundPen(most->first);
  }
  if (caps_.characterSet != CharacterSet::utf8) out += caps_.lineDrawing.ready;
  changePen(std::nullopt, pen, &out, caps_.controls);
  out += control::kEraseDisplay;
  pen_ = pen;
  cursor_ = CursorState::unknown();
  for (auto& row : shown_) row.fill(erasedLook(pen, caps_.backColorErase));
}

bool FrameRenderer::absorbGap(const Grid& target, int row, int columns, Piece& piece) const {
  const auto& cells = target[row - 1];
  const auto& shown = shown_[row - 1];
  const int from = piece.last + 1;
  int next = from;
  while (next <= columns && cells[next - 1] == shown[next - 1]) ++next;
  if (next > columns) return false;
  int bytes = 0;
  for (int c = from; c < next; ++c) bytes += glyphLength(cells[c - 1].code);
  if (bytes >= moveCursor(CursorState::at(row, from), row, next, nullptr, caps_.controls)) {
    return false;
  }
  Piece longer = piece;
  for (int c = from; c < next; ++c) {
    if (!join(longer, cells[c - 1])) return false;
  }
  longer.last = next - 1;
  piece = longer;
  return true;
}

void FrameRenderer::collectRow(const Grid& target, int row, int columns,
                               std::vector<Piece>& pieces) const {
  const auto& cells = target[row - 1];
  const auto& shown = shown_[row - 1];
  int c = 1;
  while (c <= columns) {
    if (cells[c - 1] == shown[c - 1]) {
      ++c;
      continue;
    }
    Piece piece = startPiece(row, c, cells[c - 1]);
    for (;;) {
      const int next = piece.last + 1;
      if (next > columns) break;
      if (cells[next - 1] != shown[next - 1]) {
        if (!join(piece, cells[next - 1])) break;
        piece.last = next;
      } else if (!absorbGap(target, row, columns, piece)) {
        break;
      }
    }
    pieces.push_back(piece);
    c = piece.last + 1;
  }
}

void FrameRenderer::writePiece(Output& out, const Grid& target, const Piece& piece) const {
  const auto& cells = target[piece.row - 1];
  moveCursor(out.cursor, piece.row, piece.first, &out.bytes, caps_.controls);
  const Pen pen =
      piece.blanksOnly ? penForBlanks(out.pen, piece.pen.background, caps_.controls) : piece.pen;
  // Some terminals switch to their line-drawing set by an SGR (the Linux console's
  // ESC [ 11 m), which a pen's reset would end unseen: it is switched off first.
  if (out.lineDrawing && out.pen != pen) {
    out.bytes += caps_.lineDrawing.off;
    out.lineDrawing = false;
  }
  changePen(out.pen, pen, &out.bytes, caps_.controls);
  out.pen = pen;
  const bool canErase = caps_.controls.eraseCharacters && pen.blankShowsOnlyBackground() &&
                        erasedLook(pen, caps_.backColorErase).pen.background == pen.background;
  int c = piece.first;
  while (c <= piece.last) {
    const CellLook& look = cells[c - 1];
    if (!canErase || !look.isPlainBlank()) {
      writeGlyph(out, look.code);
      ++c;
      continue;
    }
    int end = c;
    while (end < piece.last && cells[end].isPlainBlank()) ++end;
    const int n = end - c + 1;
    // A trailing run leaves the cursor where the erase began; one inside the piece needs
    // a move past it as well.
    const CursorState here = CursorState::at(piece.row, c);
    const bool trailing = end == piece.last;
    const int erase =
        eraseLength(n) +
        (trailing ? 0 : moveCursor(here, piece.row, end + 1, nullptr, caps_.controls));
    if (erase < n) {
      out.bytes += control::kCsi;
      if (n != 1) out.bytes += std::to_string(n);
      out.bytes += control::kEraseCharacters;
      if (trailing) {
        out.cursor = here;
        return;
      }
      moveCursor(here, piece.row, end + 1, &out.bytes, caps_.controls);
    } else {
      out.bytes.append(static_cast<std::size_t>(n), ' ');
    }
    c = end + 1;
  }
  // At the terminal's last column terminals differ in where the cursor stays.
  out.cursor = piece.last < caps_.columns ? CursorState::at(piece.row, piece.last + 1)
                                          : CursorState::unknown();
}

void FrameRenderer::writeGlyph(Output& out, std::uint8_t code) const {
  const Glyph& glyph = glyphs_[code];
  if (glyph.lineDrawing != out.lineDrawing) {
    out.bytes += glyph.lineDrawing ? caps_.lineDrawing.on : caps_.lineDrawing.off;
    out.lineDrawing = glyph.lineDrawing;
  }
  out.bytes += glyph.bytes;
}

FrameRenderer::Output FrameRenderer::writeInOrder(const Grid& target,
                                                  const std::vector<Piece>& pieces) const {
  Output out{{}, cursor_, pen_};
  for (const Piece& piece : pieces) writePiece(out, target, piece);
  return out;
}

// Next the piece that is cheapest to start from where the last one ended: pieces of one
// colour are written together, and the cursor travels less. A frame has few distinct
// pens, so the cost of changing to each is worked out once per step, not once per piece.
FrameRenderer::Output FrameRenderer::writeGreedy(const Grid& target,
                                                 const std::vector<Piece>& pieces) const {
  struct Need {
    bool blanksOnly;
    Pen pen;
    bool operator==(const Need&) const = default;
  };
  std::vector<Need> needs;
  std::vector<std::size_t> needOf(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Need need{pieces[i].blanksOnly, pieces[i].pen};
    auto it = std::find(needs.begin(), needs.end(), need);
    if (it == needs.end()) it = needs.insert(needs.end(), need);
    needOf[i] = static_cast<std::size_t>(it - needs.begin());
  }
  Output out{{}, cursor_, pen_};
  std::vector<bool> done(pieces.size(), false);
  std::vector<int> penCost(needs.size());
  for (std::size_t left = pieces.size(); left > 0; --left) {
    for (std::size_t j = 0; j < needs.size(); ++j) {
      const Need& n = needs[j];
      penCost[j] = changePen(
          out.pen, n.blanksOnly ? penForBlanks(out.pen, n.pen.background, caps_.controls) : n.pen,
          nullptr, caps_.controls);
    }
    std::size_t best = pieces.size();
    int bestCost = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (done[i]) continue;
      const int cost =
          moveCursor(out.cursor, pieces[i].row, pieces[i].first, nullptr, caps_.controls) +
          penCost[needOf[i]];
      if (best == pieces.size() || cost < bestCost) {
        best = i;
        bestCost = cost;
      }
    }
    done[best] = true;
    writePiece(out, target, pieces[best]);
  }
  return out;
}

std::string FrameRenderer::render(const TextScreen& screen) {
  const int columns = screen.mode().isText() ? screen.columns() : TextScreen::kMaxColumns;
  if (columns != shownColumns_) {
    valid_ = false;
    shownColumns_ = columns;
  }
  const int rows = std::min(caps_.rows, static_cast<int>(TextScreen::kRows));
  const int visibleColumns = std::min(caps_.columns, columns);
  Grid target{};
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= visibleColumns; ++c) {
      const ScreenCell cell = visibleCell(screen, r, c);
      ScreenCell& before = shownCells_[r - 1][c - 1];
      // Most cells stay as they were; their look is known without working it out.
      target[r - 1][c - 1] = valid_ && cell == before
                                 ? shown_[r - 1][c - 1]
                                 : lookOf(cell.character, pens_[cell.attribute]);
      before = cell;
    }
  }
  std::string body;
  if (!valid_) clearScreen(body, target, rows, visibleColumns);
  std::vector<Piece> pieces;
  for (int r = 1; r <= rows; ++r) collectRow(target, r, visibleColumns, pieces);
  Output best = writeInOrder(target, pieces);
  if (pieces.size() <= kGreedyLimit) {
    Output greedy = writeGreedy(target, pieces);
    if (greedy.bytes.size() < best.bytes.size()) best = std::move(greedy);
  }
  body += best.bytes;
  // Every frame ends in the terminal's own set, so that nothing written after it (a
  // notice, the restore) comes out as lines.
  if (best.lineDrawing) body += caps_.lineDrawing.off;
  cursor_ = best.cursor;
  pen_ = best.pen;
  shown_ = target;
  valid_ = true;
  while (bellsSounded_ < screen.bellCount()) {
    body += control::kBell;
    ++bellsSounded_;
  }
  if (body.empty() || !caps_.synchronizedUpdate || !caps_.controls.synchronizedUpdate) {
    return body;
  }
  return std::string(control::kSynchronizedUpdateBegin) + body +
         std::string(control::kSynchronizedUpdateEnd);
}

}  // namespace intro
