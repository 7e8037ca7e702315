/*
 * Models a paged character screen in memory. printText writes glyphs and obeys control codes at
 * the cursor of the active page, while cell() reads the visual page, so output can be prepared
 * unseen. Scrolling moves the rows down to kScrollRows and leaves those below alone. Filling the
 * last column there without more text to come sets pendingWrap_ instead of scrolling; the next
 * non-empty printText or endLine does that scroll, and locate cancels it.
 */
#include "runtime/text_screen.h"

#include "runtime/run_error.h"

namespace intro {

StartUpDisplay defaultStartUp(DisplayKind kind) {
  StartUpDisplay start;
  start.kind = kind;
  start.mode = DisplayMode{0, !isMonochrome(kind)};
  return start;
}

// Bit 7 is blink, bits 4 to 6 the background and bits 0 to 3 the foreground. Foreground 30 on
// background 9 gives 0x80 | 0x10 | 0x0E = 0x9E.
std::uint8_t foldColors(int foreground, int background) {
  const int blink = foreground >= 16 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | ((background % 8) << 4) | (foreground % 16));
}

TextScreen::TextScreen(StartUpDisplay start)
    : kind_(start.kind),
      mode_(start.mode),
      columns_(start.columns == 40 ? 40 : 80),
      startUpMode_(start.mode),
      startUpColumns_(columns_),
      cursor_(start.cursor) {
  // The switch is cleared before the start-up mode is stored again, because isConsistent refuses a
  // monochrome kind that has it set.
  if (isMonochrome(kind_)) mode_.colourSwitch = false;
  startUpMode_ = mode_;
}

void TextScreen::setScreenMode(Omittable mode, Omittable colourSwitch, Omittable activePage,
                               Omittable visualPage) {
  const int number = mode.value_or(mode_.number);
  if (!acceptsMode(kind_, number)) fail(err::kIllegalFunctionCall);
  // Pages beyond 0 exist only in mode 0. All arguments are checked before anything changes, so a
  // failed call leaves the screen as it was.
  const int maxPage = number == 0 ? kPages - 1 : 0;
  const auto pageOk = [maxPage](Omittable page) {
    return !page || (*page >= 0 && *page <= maxPage);
  };
  if (!pageOk(activePage) || !pageOk(visualPage)) fail(err::kIllegalFunctionCall);

  DisplayMode requested{number, false};
  if (number == 0 && !isMonochrome(kind_)) {
    // An omitted switch takes the default of the requested mode, off for mode 0.
    requested.colourSwitch = colourSwitch.value_or(0) != 0;
  }

  // Asking for the mode already in force keeps the contents, colours and cursor, and at most
  // switches pages.
  if (requested != mode_) {
    // modeColumns gives nothing for mode 0, which therefore keeps the count left by the mode
    // before it.
    columns_ = modeColumns(number).value_or(columns_);
    mode_ = requested;
    for (auto& page : pages_) {
      for (auto& row : page) row.fill(ScreenCell{});
    }
    currentAttribute_ = kDefaultAttribute;
    cursor_ = Position{1, 1};
    pendingWrap_ = false;
    activePage_ = 0;
    visualPage_ = 0;
  }
  // An active page given alone is also shown; a visual page given alone leaves the output where it
  // was.
  if (activePage) {
    activePage_ = *activePage;
    visualPage_ = visualPage.value_or(*activePage);
  } else if (visualPage) {
    visualPage_ = *visualPage;
  }
}

void TextScreen::setColors(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    fail(err::kIllegalFunctionCall);
  }
  currentAttribute_ = foldColors(foreground, background);
}

void TextScreen::validatePosition(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > columns_) {
    fail(err::kIllegalFunctionCall);
  }
}

void TextScreen::locate(Omittable row, Omittable column) {
  const int r = row.value_or(cursor_.row);
  // A pending wrap stores column 0, which validatePosition would refuse, so an omitted column then
  // counts as 1.
  const int c = column.value_or(pendingWrap_ ? 1 : cursor_.column);
  validatePosition(r, c);
  cursor_ = Position{r, c};
  pendingWrap_ = false;
}

std::uint8_t TextScreen::readChar(int row, int column) const {
  validatePosition(row, column);
  return pages_[activePage_][row - 1][column - 1].character;
}

// Unlike readChar this does no range check: the caller must pass a position on the page.
const ScreenCell& TextScreen::cell(int row, int column) const {
  return pages_[visualPage_][row - 1][column - 1];
}

void TextScreen::scroll() {
  auto& page = pages_[activePage_];
  for (int r = 1; r < kScrollRows; ++r) page[r - 1] = page[r];
  page[kScrollRows - 1].fill(ScreenCell{0x20, currentAttribute_});
}

void TextScreen::newLine() {
  cursor_.column = 1;
  if (cursor_.row < kScrollRows) {
    ++cursor_.row;
  } else {
    // A cursor that locate put below the scrolling rows also comes here and returns to row 24.
    scroll();
    cursor_.row = kScrollRows;
  }
}

void TextScreen::endLine() {
  // The pending scroll is done first and newLine then scrolls again, so a full row 24 ends up on
  // row 22 with an empty row under it.
  if (pendingWrap_) {
    scroll();
    pendingWrap_ = false;
    cursor_ = Position{kScrollRows, 1};
  }
  newLine();
}

void TextScreen::advanceAfterColumnEnd(bool moreFollows) {
  if (cursor_.row < kScrollRows) {
    ++cursor_.row;
    cursor_.column = 1;
  } else if (moreFollows) {
    scroll();
    cursor_ = Position{kScrollRows, 1};
  } else {
    // The scroll waits for the next output, so the bottom-right cell can be written
    // without moving the screen.
    pendingWrap_ = true;
    cursor_ = Position{kScrollRows, 0};
  }
}

void TextScreen::putGlyph(std::uint8_t code, bool moreFollows) {
  at(cursor_.row, cursor_.column) = ScreenCell{code, currentAttribute_};
  if (++cursor_.column > columns_) advanceAfterColumnEnd(moreFollows);
}

void TextScreen::tab(bool moreFollows) {
  do {
    // At least one blank is written, up to the next of columns 1, 9, 17 and so on: from column 3,
    // six blanks lead to column 9. The pendingWrap_ test ends the loop at column 0, where another
    // glyph would land outside the row.
    putGlyph(0x20, moreFollows);
  } while (!pendingWrap_ && cursor_.column != 1 && (cursor_.column - 1) % 8 != 0);
}

namespace {

// The codes printText acts on instead of showing their glyphs; every other code is shown.
enum ControlCode : std::uint8_t {
  kBell = 7,
  kTab = 9,
  kLineFeed = 10,
  kVerticalTab = 11,  // cursor home
  kFormFeed = 12,     // clear the page, cursor home
  kCarriageReturn = 13,
  kCursorRight = 28,  // on to the next row from the last column, down to row 24
  kCursorLeft = 29,   // back to the previous row from column 1
  kCursorUp = 30,
  kCursorDown = 31,  // down to row 24
};

bool isControlCode(std::uint8_t code) {
  return code == kBell || (code >= kTab && code <= kCarriageReturn) ||
         (code >= kCursorRight && code <= kCursorDown);
}

}  // namespace

// Tab has no case here because printText handles it first.
void TextScreen::control(std::uint8_t code) {
  switch (code) {
    case kBell:
      ++bellCount_;
      break;
    case kLineFeed:
    // Each of the two codes is a full line end, so the pair moves down two rows.
    case kCarriageReturn:
      newLine();
      break;
    case kVerticalTab:
      cursor_ = Position{1, 1};
      break;
    case kFormFeed:
      for (auto& row : pages_[activePage_]) row.fill(ScreenCell{0x20, currentAttribute_});
      cursor_ = Position{1, 1};
      break;
    case kCursorRight:
      if (cursor_.column < columns_) {
        ++cursor_.column;
      } else if (cursor_.row < kScrollRows) {
        ++cursor_.row;
        cursor_.column = 1;
      }
      break;
    case kCursorLeft:
      if (cursor_.column > 1) {
        --cursor_.column;
      } else if (cursor_.row > 1) {
        --cursor_.row;
        cursor_.column = columns_;
      }
      break;
    case kCursorUp:
      if (cursor_.row > 1) --cursor_.row;
      break;
    case kCursorDown:
      if (cursor_.row < kScrollRows) ++cursor_.row;
      break;
    default:
      break;
  }
}

void TextScreen::printText(std::string_view text) {
  const auto n = static_cast<long>(text.size());
  // Empty text returns before a pending wrap is settled, so it does not scroll the screen.
  if (n == 0) return;
  const int c = pendingWrap_ ? 0 : cursor_.column;
  // Text that would cross the right edge moves whole to the next row if it fits in one: at column
  // 78 of 80, three bytes stay and four move. Longer text starts in place and wraps. With c at 0
  // this never calls endLine, so a pending wrap costs just the one scroll below.
  if (c + n - 1 > columns_ && n <= columns_) endLine();
  if (pendingWrap_) {
    scroll();
    pendingWrap_ = false;
    cursor_ = Position{kScrollRows, 1};
  }
  for (long i = 0; i < n; ++i) {
    const auto code = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
    // Only the last byte can leave a wrap pending, so no later byte in this loop meets column 0.
    const bool moreFollows = i + 1 < n;
    if (code == kTab) {
      tab(moreFollows);
    } else if (isControlCode(code)) {
      control(code);
    } else {
      putGlyph(code, moreFollows);
    }
  }
}

ScreenCell visibleCell(const TextScreen& screen, int row, int column) {
  // In a graphics mode the cells are not on view, so a black blank stands for each.
  if (!screen.mode().isText()) return ScreenCell{0x20, 0x00};
  return screen.cell(row, column);
}

}  // namespace intro
