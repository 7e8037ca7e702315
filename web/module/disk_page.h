#pragma once
// What the page's disk functions share with its other exports: the input buffer, the
// display kind chosen, and the run whose frames the page then draws.

#include <cstdint>
#include <span>
#include <string_view>

#include "steps/article_shape.h"
#include "web/browser_run.h"

namespace intro {

std::span<const std::uint8_t> pageInput();
std::string_view pageText(std::uint32_t size);
DisplayKind pageDisplayKind();
// Keeps `run` as the one the page draws, with what its article's bytes looked like where
// the page has them; the number of its frames.
int runPage(BrowserRun run, const ArticleShape& shape = {});

}  // namespace intro
