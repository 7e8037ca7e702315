/*
 * Draws the module's window over the screen it was handed, keeps the prompt and then the answer in
 * the window's last text row, and words the closing line for standard output. Window text goes
 * through row, which pads or cuts it to one fixed width, so a shorter text fully covers a longer
 * one. A missing key means the input ended.
 */
#include "main_module/values_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "steps/window.h"

namespace demo {
namespace {

using intro::Runtime;

constexpr int kFirstRow = 15;
constexpr int kTextColumn = 5;
// Text fills columns 5 to 42, which leaves two columns free on each side of a window spanning 3 to
// 44.
constexpr int kTextWidth = 38;
constexpr int kPromptRow = 22;
constexpr std::string_view kNoKey = "no key (end of input)";

// %g keeps six significant digits and drops trailing zeros, so 13.0 reads 13 and 0.5 stays 0.5.
std::string number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string fitted(std::string text) {
  text.resize(kTextWidth, ' ');
  return text;
}

void row(Runtime& rt, int r, const std::string& text, int foreground = 15) {
  rt.step(0, [&] {
    rt.screen.setColors(foreground, 2);
    rt.screen.locate(r, kTextColumn);
    rt.screen.printText(fitted(text));
  });
}

// The text constants up to their first control code: the screen would act on it.
std::string firstLine(const std::vector<std::uint8_t>& text) {
  std::string line;
  for (std::uint8_t c : text) {
    if (c < 0x20) break;
    line += static_cast<char>(c);
  }
  return line;
}

}  // namespace

void drawReceivedWindow(Runtime& rt, const intro::HandOverImage& image) {
  const intro::HandOverBlock& b = image.block;
  intro::drawWindow(rt, "03,44,14,23,15,02,S");
  row(rt, kFirstRow, "MAIN.TBC received from the intro:", 14);
  row(rt, kFirstRow + 1,
      "pixels " + std::to_string(b.pixelWidth) + " x " + std::to_string(b.pixelHeight) +
          ", graphics mode " + number(b.graphicsMode));
  row(rt, kFirstRow + 2,
      "display bits " + std::to_string(b.displayBits) + ", flag " + std::to_string(b.handOverFlag) +
          ", code " + std::to_string(b.handOverCode));
  row(rt, kFirstRow + 3,
      "start value " + number(b.startValue) + ", data " + std::to_string(image.data.size()) +
          " bytes");
  row(rt, kFirstRow + 4, firstLine(image.text), 14);
  char cursor[48];
  std::snprintf(cursor, sizeof cursor, "attribute %02X, cursor %d,%d",
                image.screen.currentAttribute, image.screen.cursor.row, image.screen.cursor.column);
  row(rt, kFirstRow + 5, cursor);
}

void showPrompt(Runtime& rt, std::string_view text, Visible visible) {
  row(rt, kPromptRow, std::string(text), 14);
  // The last column the text needs: the 19 characters of kPrompt end at 4 + 19 = 23, so a terminal
  // of 22 rows by 23 columns needs no second copy.
  const int shownTo = kTextColumn - 1 + std::min(static_cast<int>(text.size()), kTextWidth);
  if (visible.rows >= kPromptRow && visible.columns >= shownTo) return;
  // The clamps keep row and width at 1 or more even for a reported size of 0. A 40x10 terminal
  // gets row 10, padded to 40 columns.
  const int last = std::clamp(visible.rows, 1, intro::TextScreen::kRows);
  const auto width = static_cast<std::size_t>(std::clamp(visible.columns, 1, 80));
  std::string line(text.substr(0, width));
  line.resize(width, ' ');
  // This overwrites what the screen held there, so the caller puts its saved window back before
  // calling again.
  rt.step(0, [&] {
    rt.screen.setColors(14, 2);
    rt.screen.locate(last, 1);
    rt.screen.printText(line);
  });
}

// The name becomes code page 437 here, one byte per column, which the cutting in row relies on;
// summaryLine keeps it in UTF-8.
std::string gotKeyText(const std::optional<Key>& key) {
  return "Got " + (key ? "key " + onScreen(key->name) : std::string(kNoKey)) + ". Goodbye.";
}

std::string summaryLine(const intro::HandOverImage& image, const std::optional<Key>& key) {
  const intro::HandOverBlock& b = image.block;
  return "MAIN.TBC: pixelWidth " + std::to_string(b.pixelWidth) + ", pixelHeight " +
         std::to_string(b.pixelHeight) + ", graphicsMode " + number(b.graphicsMode) +
         ", displayBits " + std::to_string(b.displayBits) + ", handOverFlag " +
         std::to_string(b.handOverFlag) + ", handOverCode " + std::to_string(b.handOverCode) +
         ", startValue " + number(b.startValue) + "; " +
         (key ? "key " + key->name : std::string(kNoKey)) + "\n";
}

}  // namespace demo
