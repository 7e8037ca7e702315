#pragma once
// The article text "R2.ASC", read into 21 slots before anything is drawn.

#include <array>
#include <string>

#include "runtime/file_system.h"
#include "runtime/runtime.h"

namespace intro {

// Slots 0 to 20; slot k holds the k-th line of the file, slot 0 stays empty.
using ArticleLines = std::array<std::string, 21>;

void loadArticle(Runtime& rt, FileSystem& files, ArticleLines& lines);

}  // namespace intro
