// Micro-benchmarks for the paths every frame goes through, so a slowdown shows before
// it matters: text output and scrolling on the screen model, window drawing, the whole
// model run, and the renderer's frame diff on the intro's own frames and on worst cases.

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "intro_frames.h"
#include "render/frame_renderer.h"
#include "runtime/runtime.h"
#include "runtime/text_screen.h"
#include "steps/program_sequence.h"
#include "steps/window.h"
#include "support/fakes.h"
#include "support/module_fixtures.h"

namespace {

using namespace intro;

class NullDisplay final : public Display {
 public:
  void present(const TextScreen&, FrameKind) override {}
};

TextScreen textScreen() {
  TextScreen screen;
  screen.setScreenMode(0, 0, 0);
  return screen;
}

const std::vector<bench::IntroFrame>& introFrames() {
  static const auto frames = bench::recordIntro(bench::sampleArticlePath());
  return frames;
}

void BM_PrintTextBand(benchmark::State& state) {
  TextScreen screen = textScreen();
  const std::string band(640, ' ');
  for (auto _ : state) {
    screen.locate(1, 1);
    screen.setColors(0, 12);
    screen.printText(band);
    benchmark::DoNotOptimize(screen.cell(8, 80));
  }
  state.SetItemsProcessed(state.iterations() * 640);
}
BENCHMARK(BM_PrintTextBand);

void BM_PrintTextArticleLine(benchmark::State& state) {
  TextScreen screen = textScreen();
  int i = 0;
  for (auto _ : state) {
    screen.locate(4 + (i++ % 16), 16);
    screen.printText("Voor u ligt alweer nummer 7 van ons diskblad. Dank");
    screen.endLine();
    benchmark::DoNotOptimize(screen.cell(4, 16));
  }
}
BENCHMARK(BM_PrintTextArticleLine);

void BM_Scroll(benchmark::State& state) {
  TextScreen screen = textScreen();
  for (auto _ : state) {
    screen.locate(24, 1);
    screen.endLine();
    benchmark::DoNotOptimize(screen.cell(1, 1));
  }
}
BENCHMARK(BM_Scroll);

void BM_DrawWindow(benchmark::State& state) {
  VirtualClock clock;
  NullDisplay display;
  Runtime rt(defaultStartUp(DisplayKind::vga), clock, display);
  rt.screen.setScreenMode(0, 0, 0);
  for (auto _ : state) {
    drawWindow(rt, "14,68,03,22,14,14,S");
    benchmark::DoNotOptimize(rt.screen.cell(22, 68));
  }
}
BENCHMARK(BM_DrawWindow);

// Everything the model does from the first step to the hand-over, waits on a virtual
// clock, frames handed to a display that drops them.
void BM_WholeIntroModel(benchmark::State& state) {
  std::ifstream in(bench::sampleArticlePath(), std::ios::binary);
  std::ostringstream article;
  article << in.rdbuf();
  testing::MemoryFileSystem files;
  files.add("R2.ASC", article.str());
  files.add("MAIN.TBC", testing::moduleFile(testing::headerFor({}), {}));
  for (auto _ : state) {
    VirtualClock clock;
    NullDisplay display;
    testing::RecordingModuleStarter starter;
    Runtime rt(defaultStartUp(DisplayKind::vga), clock, display);
    IntroPorts ports{files, starter, 0x20};
    benchmark::DoNotOptimize(runIntro(rt, ports));
  }
}
BENCHMARK(BM_WholeIntroModel)->Unit(benchmark::kMicrosecond);

// The renderer on the intro: every frame in turn, from a terminal that shows nothing.
void BM_RenderIntro(benchmark::State& state) {
  const auto depth = static_cast<ColorDepth>(state.range(0));
  const auto& frames = introFrames();
  std::size_t bytes = 0;
  for (auto _ : state) {
    FrameRenderer renderer(TerminalCaps{.depth = depth});
    for (const auto& frame : frames) bytes += renderer.render(frame.screen).size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_RenderIntro)
    ->Arg(static_cast<int>(ColorDepth::ansi16))
    ->Arg(static_cast<int>(ColorDepth::truecolor))
    ->Unit(benchmark::kMicrosecond);

void BM_RenderFirstIntroFrame(benchmark::State& state) {
  const TextScreen& first = introFrames().front().screen;
  for (auto _ : state) {
    FrameRenderer renderer(TerminalCaps{.depth = ColorDepth::truecolor});
    benchmark::DoNotOptimize(renderer.render(first));
  }
}
BENCHMARK(BM_RenderFirstIntroFrame)->Unit(benchmark::kMicrosecond);

// The diff alone: nothing changed, so every cell is compared and nothing written.
void BM_RenderUnchanged(benchmark::State& state) {
  const TextScreen& last = introFrames().back().screen;
  FrameRenderer renderer(TerminalCaps{.depth = ColorDepth::truecolor});
  renderer.render(last);
  for (auto _ : state) benchmark::DoNotOptimize(renderer.render(last));
}
BENCHMARK(BM_RenderUnchanged);

void BM_RenderSmallChange(benchmark::State& state) {
  TextScreen screen = textScreen();
  FrameRenderer renderer(TerminalCaps{.depth = ColorDepth::truecolor});
  renderer.render(screen);
  int i = 0;
  for (auto _ : state) {
    screen.locate(4 + (i++ % 16), 16);
    screen.printText("Een regel van het artikel");
    benchmark::DoNotOptimize(renderer.render(screen));
  }
}
BENCHMARK(BM_RenderSmallChange);

// The worst case: every cell a new glyph in a new colour, every frame.
void BM_RenderEveryCellChanged(benchmark::State& state) {
  std::mt19937 random(7);
  std::vector<TextScreen> screens(8, textScreen());
  for (TextScreen& s : screens) {
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        s.setColors(static_cast<int>(random() % 16), static_cast<int>(random() % 8));
        s.locate(r, c);
        if (r < 25 || c < 80) s.printText(std::string(1, static_cast<char>('!' + random() % 90)));
      }
    }
  }
  FrameRenderer renderer(TerminalCaps{.depth = ColorDepth::truecolor});
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(renderer.render(screens[i++ % screens.size()]));
}
BENCHMARK(BM_RenderEveryCellChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
