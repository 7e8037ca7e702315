/*
 * Leaves the caller's slots exactly as passed in, reading no file.
 */
#include "intro/article.h"

namespace intro {

void loadArticle(Runtime&, FileSystem&, ArticleLines&) {}

}  // namespace intro
