// The GIF recording of the whole intro, first frame to hand-over: its size, its frames
// and delays, and how long the final frame takes to present, which is when the picture
// is finished, written and renamed into place. The intro's frames come from the model on
// a virtual clock (intro_frames.h); the recorder and the file are the program's own.
//
//   gif_write [--runs N] [--dir DIR] [--json FILE]
//
// Exit status 0 when both targets hold: at most 64 KB, and the final frame presented
// within 50 ms in every run; 1 otherwise.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/font_files.h"
#include "capture/gif_recording.h"
#include "intro_frames.h"
#include "runtime/clock.h"

namespace {

using namespace intro;
using namespace intro::bench;

constexpr std::uintmax_t kMaxBytes = 64 * 1024;
constexpr double kMaxFinalMs = 50.0;

struct Run {
  double finalMs = 0;  // presenting the final frame: the rest of the picture and the file
  double allMs = 0;    // presenting every frame
  std::uintmax_t bytes = 0;
};

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

Run recordOnce(const std::vector<IntroFrame>& frames, const CodePageFont& font,
               const std::string& path) {
  double now = 0;
  GifRecorder recorder(path, font, ColorDepth::truecolor, [&now] { return now; });
  if (recorder.failure()) throw std::runtime_error(recorder.failure()->what);
  Run run;
  const auto start = std::chrono::steady_clock::now();
  for (const IntroFrame& frame : frames) {
    now = frame.tick / kTicksPerSecond;
    const auto before = std::chrono::steady_clock::now();
    recorder.frame(frame.screen, frame.kind);
    if (frame.kind == FrameKind::final) run.finalMs = msSince(before);
  }
  run.allMs = msSince(start);
  if (recorder.failure()) throw std::runtime_error(recorder.failure()->what);
  run.bytes = std::filesystem::file_size(path);
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 50;
  std::string dir = std::filesystem::temp_directory_path().string();
  std::string json;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--runs") runs = std::max(1, std::stoi(argv[i + 1]));
    if (flag == "--dir") dir = argv[i + 1];
    if (flag == "--json") json = argv[i + 1];
  }
  if (const Result<void> gif = gifSupport(); !gif) {
    std::fprintf(stderr, "gif_write: %s\n", gif.failure().what.c_str());
    return 1;
  }
  const Result<CodePageFont> font = loadScreenshotFont(std::nullopt);
  if (!font) {
    std::fprintf(stderr, "gif_write: %s\n", font.failure().what.c_str());
    return 1;
  }
  const std::vector<IntroFrame> frames = recordIntro(sampleArticlePath());
  const std::string path = dir + "/gif_write-" + std::to_string(::getpid()) + ".gif";
  std::vector<double> finalMs, allMs;
  std::uintmax_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    const Run run = recordOnce(frames, *font, path);
    finalMs.push_back(run.finalMs);
    allMs.push_back(run.allMs);
    bytes = run.bytes;
  }
  std::filesystem::remove(path);

  const double finalMax = *std::max_element(finalMs.begin(), finalMs.end());
  const bool met = bytes <= kMaxBytes && finalMax <= kMaxFinalMs;
  std::printf("intro frames          %zu (ticks", frames.size());
  for (const IntroFrame& f : frames) std::printf(" %u", f.tick - frames.front().tick);
  std::printf(")\n");
  std::printf("picture bytes         %ju (target at most %ju)\n", bytes, kMaxBytes);
  std::printf("final frame, median   %.2f ms\n", median(finalMs));
  std::printf("final frame, max      %.2f ms (target at most %.0f ms, %d runs)\n", finalMax,
              kMaxFinalMs, runs);
  std::printf("all frames, median    %.2f ms\n", median(allMs));
  std::printf("targets: %s\n", met ? "met" : "NOT MET");
  if (!json.empty()) {
    std::ofstream out(json);
    out << "{\"frames\": " << frames.size() << ", \"bytes\": " << bytes
        << ", \"final_ms_median\": " << median(finalMs) << ", \"final_ms_max\": " << finalMax
        << ", \"all_ms_median\": " << median(allMs) << ", \"runs\": " << runs
        << ", \"targets_met\": " << (met ? "true" : "false") << "}\n";
  }
  return met ? 0 : 1;
}
