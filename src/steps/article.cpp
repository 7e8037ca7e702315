#include "steps/article.h"

#include "runtime/numeric.h"
#include "steps/article_file.h"

namespace intro {

void storeLine(ArticleLines& lines, int index, std::string line) {
  if (index < 0 || index >= static_cast<int>(lines.size())) fail(err::kSubscriptOutOfRange);
  lines[static_cast<std::size_t>(index)] = std::move(line);
}

void loadArticle(Runtime& rt, FileSystem& files, ArticleLines& lines) {
  // A fatal error unwinds through here; the services close the file on the way out, as
  // the end of the program would.
  FileServices io(files);
  std::int16_t counter = 0;
  rt.step(pos::kArticleOpen, [&] { io.openInput("R2.ASC", kArticleFileNumber); });
  while (!rt.step(pos::kArticleAtEnd, [&] { return io.atEnd(kArticleFileNumber); })) {
    rt.step(pos::kArticleCount, [&] { counter = addInt16(counter, 1); });
    std::string line = rt.step(pos::kArticleRead, [&] { return io.readLine(kArticleFileNumber); });
    rt.step(pos::kArticleStore, [&] { storeLine(lines, counter, std::move(line)); });
  }
  rt.step(pos::kArticleClose, [&] { io.closeAllFiles(); });
}

}  // namespace intro
