/*
 * Checks that a message is wrapped at spaces to a given width, with the prefix on the first line
 * and an equally wide indent on the others.
 */
#include "setup/message_lines.h"

#include <gtest/gtest.h>

namespace intro {
namespace {

// The prefix counts towards the width: at 14 columns "intro: " takes 7 and leaves 7, so "abc def"
// fits and "abc defg" breaks. Width is counted in characters, so the 8 bytes of the accented row
// fill just 7 columns.
TEST(MessageLines, BrokenAtSpacesIntoLinesOfTheTerminalsWidth) {
  struct Row {
    const char* name;
    const char* text;
    std::size_t columns;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"fits", "short", 80, {"intro: short"}},
      {"exactly the width", "abc def", 14, {"intro: abc def"}},
      {"one over", "abc defg", 14, {"intro: abc", "       defg"}},
      {"several lines",
       "one two three four five",
       16,
       {"intro: one two", "       three", "       four five"}},
      {"a word longer than a line stays whole",
       "see /a/very/long/path/name here",
       16,
       {"intro: see", "       /a/very/long/path/name", "       here"}},
      {"characters, not bytes", "caf\xc3\xa9 ab", 14, {"intro: caf\xc3\xa9 ab"}},
      {"spaces kept inside a line",
       "Error 53  at pgm-ctr: 512",
       80,
       {"intro: Error 53  at pgm-ctr: 512"}},
      {"and dropped where it breaks", "abc  defg", 14, {"intro: abc", "       defg"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(messageLines("intro: ", row.text, row.columns), row.lines) << row.name;
  }
}

}  // namespace
}  // namespace intro
