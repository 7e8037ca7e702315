#pragma once
// A message for the user as the lines a terminal of 80 columns shows whole.

#include <string>
#include <string_view>
#include <vector>

namespace intro {

inline constexpr std::size_t kMessageColumns = 80;

// `prefix` and `text` broken at spaces into lines of at most `columns` characters (UTF-8
// counted as characters); each line after the first is indented by the prefix's width,
// so that it reads as the same message. A word longer than a line (a long path) is
// kept whole on a line of its own. No line ends in a space.
std::vector<std::string> messageLines(std::string_view prefix, std::string_view text,
                                      std::size_t columns = kMessageColumns);

}  // namespace intro
