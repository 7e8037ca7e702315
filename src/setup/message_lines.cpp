/*
 * Wraps a message greedily: each word joins the last line if it fits, or starts a new indented
 * one. Widths are counted in characters, not bytes.
 */
#include "setup/message_lines.h"

#include <algorithm>

namespace intro {
namespace {

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so skipping them counts a two-byte letter
    // once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

std::vector<std::string> messageLines(std::string_view prefix, std::string_view text,
                                      std::size_t columns) {
  const std::string indent(characters(prefix), ' ');
  std::vector<std::string> lines{std::string(prefix)};
  bool lineHasWord = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    // The spaces between two words stay as they are ("Error 53  at"), unless the line
    // breaks there.
    const std::string_view gap = text.substr(at, start - at);
    const std::string_view word = text.substr(start, end - start);
    at = end;
    std::string& line = lines.back();
    // The first word stays beside the prefix however long it is. At a break the gap is dropped, so
    // no line ends in it.
    if (lineHasWord && characters(line) + characters(gap) + characters(word) > columns) {
      lines.push_back(indent + std::string(word));
      continue;
    }
    if (lineHasWord) line += gap;
    line += word;
    lineHasWord = true;
  }
  return lines;
}

}  // namespace intro
