#pragma once
// The demo module's own window: what it received from the intro, drawn over the intro's
// screen with the same window service the intro uses.

#include <optional>
#include <string>

#include "intro/hand_over_image.h"
#include "runtime/runtime.h"

namespace demo {

// The window at rows 14 to 23, columns 3 to 44, with its shadow.
void drawReceivedWindow(intro::Runtime& rt, const intro::HandOverImage& image);

// Replaces the prompt in the window's last row by what was typed.
void showKey(intro::Runtime& rt, std::optional<unsigned char> key);

// The values on one line, for standard output once the terminal is given back.
std::string summaryLine(const intro::HandOverImage& image, std::optional<unsigned char> key);

}  // namespace demo
