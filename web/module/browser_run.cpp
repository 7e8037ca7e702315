#include "browser_run.h"

#include <limits>
#include <span>
#include <utility>

#include "intro/module_starter.h"
#include "memory_disk.h"
#include "runtime/clock.h"
#include "runtime/display.h"
#include "runtime/runtime.h"

namespace intro {
namespace {

class FrameRecorder final : public Display {
 public:
  FrameRecorder(TickClock& clock, std::vector<RecordedFrame>& frames)
      : clock_(clock), frames_(frames) {}
  void present(const TextScreen& screen, FrameKind) override {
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
  void start(std::span<const std::uint8_t>, std::span<const std::uint8_t> image) override {
    block = HandOverBlock::parse(image);
  }
  std::optional<HandOverBlock> block;
};

}  // namespace

BrowserRun runInBrowser(const std::optional<std::vector<std::uint8_t>>& article, DisplayKind kind) {
  BrowserRun run;
  MemoryDisk disk;
  if (article) disk.put("R2.ASC", *article);
  disk.put("MAIN.TBC", standInModule());
  VirtualClock clock;
  FrameRecorder recorder(clock, run.frames);
  Runtime rt(defaultStartUp(kind), clock, recorder);
  StoppingStarter starter;
  IntroPorts ports{disk, starter, static_cast<std::uint8_t>(equipmentDisplayBits(kind) << 4)};
  run.outcome = runIntro(rt, ports);
  run.block = starter.block;
  return run;
}

}  // namespace intro
