#include "intro_frames.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "fakes.h"
#include "intro/program_sequence.h"

namespace intro::bench {

std::string sampleArticlePath() {
  return std::string(INTRO_SAMPLE_DISK) + "/R2.ASC";
}

std::vector<IntroFrame> recordIntro(const std::string& articlePath) {
  std::ifstream in(articlePath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + articlePath);
  std::ostringstream bytes;
  bytes << in.rdbuf();

  testing::MemoryFileSystem files;
  files.add("R2.ASC", bytes.str());
  VirtualClock clock;
  testing::RecordingDisplay display(&clock);
  const DisplayKind kind = DisplayKind::vga;
  Runtime rt(defaultStartUp(kind), clock, display);
  IntroPorts ports{files, static_cast<std::uint8_t>(equipmentDisplayBits(kind) << 4)};
  runIntro(rt, ports);

  std::vector<IntroFrame> frames;
  for (auto& f : display.frames) frames.push_back(IntroFrame{f.screen, f.kind, f.tick});
  return frames;
}

}  // namespace intro::bench
