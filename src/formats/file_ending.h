#pragma once
// The ending of an output file's name, which picks its format.

#include <algorithm>
#include <cctype>
#include <string_view>

namespace intro {

// Whether the file name `path` ends in `ending` (written in lower case), in any case of
// its letters.
inline bool hasEnding(std::string_view path, std::string_view ending) {
  return path.size() >= ending.size() &&
         std::equal(
             ending.begin(), ending.end(), path.end() - static_cast<long>(ending.size()),
             [](char e, char p) { return std::tolower(static_cast<unsigned char>(p)) == e; });
}

}  // namespace intro
