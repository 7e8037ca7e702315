#pragma once
// The 25-row colour text screen the whole program draws on. It is a pure model: cells,
// the current attribute, the cursor with its deferred wrap, and the display mode. It does
// no I/O; a presenter turns its state into frames.
//
// Every refused argument raises error 5 (ServiceFailure) before anything changes.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/display_kind.h"

namespace intro {

struct ScreenCell {
  std::uint8_t character = 0x20;
  std::uint8_t attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// Row first everywhere; both counted from 1.
struct Position {
  int row = 1;
  int column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

// Text mode 0 has two variants told apart by the colour switch; for graphics modes the
// switch is always stored as false.
struct DisplayMode {
  int number = 0;
  bool colourSwitch = false;
  bool isText() const { return number == 0; }
  friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// What the display shows when the program takes it over.
struct StartUpDisplay {
  DisplayKind kind = DisplayKind::vga;
  DisplayMode mode{0, true};
  int columns = 80;  // 40 or 80
  Position cursor{1, 1};
};

// The usual start-up state of a display kind: blank text mode 0, colour variant on
// colour displays, the monochrome text mode otherwise.
StartUpDisplay defaultStartUp(DisplayKind kind);

using Omittable = std::optional<int>;

struct ScreenState;  // runtime/screen_state.h

class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kMaxColumns = 80;
  static constexpr int kScrollRows = 24;  // rows 1 to 24 scroll; row 25 never does
  static constexpr int kPages = 4;
  static constexpr std::uint8_t kDefaultAttribute = 0x07;

  explicit TextScreen(StartUpDisplay start = {});
  // Takes over a screen another program left, exactly as it was: the cells go to page 0,
  // which becomes the active and the visual page. The state must be consistent
  // (isConsistent); an inconsistent one raises error 5.
  explicit TextScreen(const ScreenState& state);

  void setScreenMode(Omittable mode, Omittable colourSwitch = {}, Omittable activePage = {},
                     Omittable visualPage = {});
  // foreground 0..31 (16..31 blink), background 0..15 (8..15 fold to 0..7)
  void setColors(int foreground, int background);
  void locate(Omittable row, Omittable column);
  void printText(std::string_view text);
  void endLine();
  std::uint8_t readChar(int row, int column) const;

  // State, as a presenter or a test sees it. cell() reads the visual page.
  const ScreenCell& cell(int row, int column) const;
  std::uint8_t currentAttribute() const { return currentAttribute_; }
  // Sets the attribute byte directly, as the fatal error report does.
  void setCurrentAttribute(std::uint8_t attribute) { currentAttribute_ = attribute; }
  bool pendingWrap() const { return pendingWrap_; }
  // In pendingWrap the row is 24 and the column 0 (no column).
  Position cursor() const { return cursor_; }
  int columns() const { return columns_; }
  DisplayMode mode() const { return mode_; }
  DisplayKind kind() const { return kind_; }
  int activePage() const { return activePage_; }
  int visualPage() const { return visualPage_; }
  // The mode found at start-up, which the end of the run gives back.
  DisplayMode startUpMode() const { return startUpMode_; }
  int startUpColumns() const { return startUpColumns_; }
  // The page on display and everything else a successor needs to adopt the screen.
  ScreenState state() const;
  // Bell codes written so far; the presenter sounds the ones it has not sounded yet.
  std::uint64_t bellCount() const { return bellCount_; }

  // Every page, the cursor, colours and mode: what tells one screen state from another.
  friend bool operator==(const TextScreen&, const TextScreen&) = default;

 private:
  using Page = std::array<std::array<ScreenCell, kMaxColumns>, kRows>;

  ScreenCell& at(int row, int column) { return pages_[activePage_][row - 1][column - 1]; }
  void scroll();
  void newLine();  // column 1 of the next row, scrolling on rows 24 and 25
  void advanceAfterColumnEnd(bool moreFollows);
  void putGlyph(std::uint8_t code, bool moreFollows);
  void tab(bool moreFollows);
  void control(std::uint8_t code);
  void validatePosition(int row, int column) const;

  DisplayKind kind_;
  DisplayMode mode_;
  int columns_;
  DisplayMode startUpMode_;
  int startUpColumns_;
  std::array<Page, kPages> pages_{};
  int activePage_ = 0;
  int visualPage_ = 0;
  std::uint8_t currentAttribute_ = kDefaultAttribute;
  Position cursor_;
  bool pendingWrap_ = false;
  std::uint64_t bellCount_ = 0;
};

// The attribute that setColors(foreground, background) gives; ranges are not checked.
std::uint8_t foldColors(int foreground, int background);

// What a cell of the visual page looks like on the display: in a graphics mode every
// cell is a black blank, whatever the text pages hold.
ScreenCell visibleCell(const TextScreen& screen, int row, int column);

}  // namespace intro
