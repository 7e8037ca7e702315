#pragma once
// The demo module's own window: what it received from the intro, drawn over the intro's
// screen with the same window service the intro uses.

#include <optional>
#include <string>
#include <string_view>

#include "main_module/key_names.h"
#include "runtime/runtime.h"
#include "steps/hand_over_image.h"

namespace demo {

inline constexpr std::string_view kPrompt = "Press a key to end.";

// The part of the 80x25 screen the terminal shows, from row 1 and column 1.
struct Visible {
  int rows = 25;
  int columns = 80;
};

// The window at rows 14 to 23, columns 3 to 44, with its shadow; its last row is left
// for showPrompt.
void drawReceivedWindow(intro::Runtime& rt, const intro::HandOverImage& image);

// `text` in the window's last row. A terminal that does not show that row whole gets it
// on the last row it shows as well, from its first column, so that even a 40x10 terminal
// says how to end the module.
void showPrompt(intro::Runtime& rt, std::string_view text, Visible visible);

// What the prompt becomes once the key is in, in code page 437: "Got key Enter. Goodbye.",
// "Got no key (end of input). Goodbye." without one.
std::string gotKeyText(const std::optional<Key>& key);

// The values and the key's name on one line of UTF-8, for standard output once the
// terminal is given back.
std::string summaryLine(const intro::HandOverImage& image, const std::optional<Key>& key);

}  // namespace demo
