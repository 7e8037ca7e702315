#pragma once
// Random screen sequences for the renderer's tests, drawn as the program draws: colours,
// positions, texts with runs of blanks, frame glyphs and control codes, mode switches.
// The same seed gives the same screens.

#include <random>
#include <string>
#include <string_view>

#include "runtime/text_screen.h"

namespace intro::testing {

class ScreenScript {
 public:
  explicit ScreenScript(unsigned seed) : random_(seed) {}

  void step(TextScreen& screen) {
    const int what = pick(0, 99);
    if (what < 3) {
      screen.setScreenMode(pick(0, 3) == 0 ? 1 : 0, 0, 0);
    } else if (what < 30) {
      screen.setColors(pick(0, 31), pick(0, 15));
    } else if (what < 55) {
      screen.locate(pick(1, 25), pick(1, screen.columns()));
    } else {
      screen.printText(text(pick(0, 90)));
    }
  }
  // Runs of one glyph (long runs of blanks above all) mixed with single glyphs.
  std::string text(int length) {
    static constexpr std::string_view kAlphabet =
        "  abcXYZ09.,\xC9\xCD\xBB\xBA\xC8\xBC\xDB\xB3\xB0\x89\x00\xFF\x01\x1B\x7F\x09";
    std::string out;
    while (static_cast<int>(out.size()) < length) {
      const char glyph =
          kAlphabet[static_cast<std::size_t>(pick(0, static_cast<int>(kAlphabet.size()) - 1))];
      const bool run = pick(0, 3) == 0;
      out.append(run ? static_cast<std::size_t>(pick(2, 40)) : 1u, run && pick(0, 1) ? ' ' : glyph);
    }
    if (pick(0, 40) == 0) out += pick(0, 1) ? '\x07' : '\x0D';
    return out;
  }
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::mt19937 random_;
};

}  // namespace intro::testing
