#pragma once
// The animated title screen.

#include "intro/article.h"
#include "runtime/runtime.h"

namespace intro {

void drawIntroScreen(Runtime& rt, const ArticleLines& lines);

}  // namespace intro
