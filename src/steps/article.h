#pragma once
// The article text "R2.ASC", read into 21 slots before anything is drawn. Lines are cut
// as FileServices::readLine says (article_file.h); at most 20 lines fit.

#include <array>
#include <string>

#include "runtime/file_system.h"
#include "runtime/runtime.h"

namespace intro {

// Slots 0 to 20; slot k holds the k-th line of the file, slot 0 stays empty.
using ArticleLines = std::array<std::string, 21>;

inline constexpr int kArticleFileNumber = 1;

// Every failure is fatal with the position of its step: the open (53 for a missing file,
// the mapped reason otherwise, 14 without memory for the buffer), the read of a line
// (disk faults), the store (9 for a 21st line, raised after that line was read).
void loadArticle(Runtime& rt, FileSystem& files, ArticleLines& lines);

// Stores `line` into slot `index`; 9 for an index outside 0 to 20.
void storeLine(ArticleLines& lines, int index, std::string line);

namespace pos {
inline constexpr CodePosition kArticleOpen = 0x0200;
inline constexpr CodePosition kArticleAtEnd = 0x0208;
inline constexpr CodePosition kArticleCount = 0x0210;
inline constexpr CodePosition kArticleRead = 0x0218;
inline constexpr CodePosition kArticleStore = 0x0220;
inline constexpr CodePosition kArticleClose = 0x0228;
}  // namespace pos

}  // namespace intro
