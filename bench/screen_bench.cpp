// Micro-benchmarks for the paths every frame goes through, so a slowdown shows before
// it matters.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/frame_renderer.h"
#include "runtime/text_screen.h"

namespace {

using namespace intro;

TextScreen textScreen() {
  TextScreen screen;
  screen.setScreenMode(0, 0, 0);
  return screen;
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
}
BENCHMARK(BM_PrintTextBand);

void BM_Scroll(benchmark::State& state) {
  TextScreen screen = textScreen();
  for (auto _ : state) {
    screen.locate(24, 1);
    screen.endLine();
    benchmark::DoNotOptimize(screen.cell(1, 1));
  }
}
BENCHMARK(BM_Scroll);

void BM_RenderFullFrame(benchmark::State& state) {
  TextScreen screen = textScreen();
  screen.setColors(0, 12);
  screen.printText(std::string(640, ' '));
  for (auto _ : state) {
    FrameRenderer renderer(TerminalCaps{ColorDepth::truecolor, 25, 80, true});
    benchmark::DoNotOptimize(renderer.render(screen));
  }
}
BENCHMARK(BM_RenderFullFrame);

void BM_RenderSmallChange(benchmark::State& state) {
  TextScreen screen = textScreen();
  FrameRenderer renderer(TerminalCaps{ColorDepth::truecolor, 25, 80, true});
  renderer.render(screen);
  int i = 0;
  for (auto _ : state) {
    screen.locate(4 + (i++ % 16), 16);
    screen.printText("Een regel van het artikel");
    benchmark::DoNotOptimize(renderer.render(screen));
  }
}
BENCHMARK(BM_RenderSmallChange);

}  // namespace
