#include "web/browser_run.h"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "runtime/clock.h"
#include "runtime/display.h"
#include "runtime/runtime.h"
#include "steps/module_starter.h"
#include "web/memory_disk.h"

namespace intro {
namespace {

class FrameRecorder final : public Display {
 public:
  FrameRecorder(TickClock& clock, std::vector<RecordedFrame>& frames)
      : clock_(clock), frames_(frames) {}
  // The final frame repeats the finished title screen unless something came after it
  // (an error report): a repeat shows nothing new and is not kept.
  void present(const TextScreen& screen, FrameKind) override {
    if (!frames_.empty() && frames_.back().screen.state() == screen.state()) return;
    frames_.push_back({clock_.ticks(), screen});
  }

 private:
  TickClock& clock_;
  std::vector<RecordedFrame>& frames_;
};

// Stands where the module would start: the stand-in module has nothing to check against
// the machine, and the image it would be handed is kept for its block.
class StoppingStarter final : public ModuleStarter {
 public:
  ModuleHost host() override { return {std::numeric_limits<std::uint64_t>::max(), true}; }
  TerminalHandBack terminalHandBack() override {
    TerminalHandBack none;
    none.headless = true;
    return none;
  }
  // The stand-in's parts are empty, so nothing is read; a longer one is read through.
  std::uint64_t takeCode(InputFile& file, std::uint32_t size) override { return skip(file, size); }
  std::uint64_t placeInImage(InputFile& file, std::uint32_t size, std::uint64_t) override {
    return skip(file, size);
  }
  void start(const ImageFrame& image) override { block = HandOverBlock::parse(image.head); }
  std::optional<HandOverBlock> block;

 private:
  static std::uint64_t skip(InputFile& file, std::uint32_t size) {
    std::uint8_t chunk[512];
    std::uint64_t done = 0;
    while (done < size) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, size - done));
      const InputFile::ReadResult r = file.read(std::span(chunk, want));
      if (r.failure) fail(errorNumberFor(r.failure, err::kOutOfMemory));
      if (r.bytes == 0) break;
      done += r.bytes;
    }
    return done;
  }
};

}  // namespace

BrowserRun runInBrowser(const std::optional<std::vector<std::uint8_t>>& article, DisplayKind kind) {
  MemoryDisk disk;
  if (article) disk.put("R2.ASC", *article);
  disk.put("MAIN.TBC", standInModule());
  return runInBrowser(disk, kind);
}

BrowserRun runInBrowser(FileSystem& disk, DisplayKind kind) {
  BrowserRun run;
  VirtualClock clock;
  FrameRecorder recorder(clock, run.frames);
  Runtime rt(defaultStartUp(kind), clock, recorder);
  StoppingStarter starter;
  IntroPorts ports{disk, starter, equipmentByte(kind)};
  run.outcome = runIntro(rt, ports);
  run.block = starter.block;
  return run;
}

}  // namespace intro
