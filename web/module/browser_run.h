#pragma once
// One run of the intro for the page: the whole run at once on a virtual clock, every
// frame kept with the tick it belongs to, so the page can show each one at its time
// without ever blocking. The article is the one file of the run; MAIN.TBC is a stand-in
// that passes every check, and the run stops where the main module would start, keeping
// the block the module would have been handed.

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/display_kind.h"
#include "runtime/file_system.h"
#include "runtime/text_screen.h"
#include "steps/hand_over_block.h"
#include "steps/program_sequence.h"

namespace intro {

struct RecordedFrame {
  std::uint32_t tick = 0;  // ticks since the start of the run
  TextScreen screen;
};

struct BrowserRun {
  std::vector<RecordedFrame> frames;  // in the order presented; the last is the final one
  IntroOutcome outcome;
  std::optional<HandOverBlock> block;  // as the module would have read it
};

// `article` is the content of R2.ASC, or std::nullopt when there is none.
BrowserRun runInBrowser(const std::optional<std::vector<std::uint8_t>>& article, DisplayKind kind);

// The same on the files of a disk, its own MAIN.TBC checked as --no-handover checks it.
BrowserRun runInBrowser(FileSystem& files, DisplayKind kind);

}  // namespace intro
