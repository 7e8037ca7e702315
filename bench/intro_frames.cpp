#include "intro_frames.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/fakes.h"
#include "support/module_fixtures.h"

namespace intro::bench {

std::string sampleArticlePath() {
  return std::string(INTRO_SAMPLE_DISK) + "/R2.ASC";
}

std::vector<IntroFrame> recordIntro(const std::string& articlePath) {
  std::ifstream in(articlePath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + articlePath);
  std::ostringstream bytes;
  bytes << in.rdbuf();

  testing::TestWorld world;
  world.files.add("R2.ASC", bytes.str());
  // An empty module that passes every check: the run ends at the hand-over.
  world.files.add("MAIN.TBC", testing::moduleFile(testing::headerFor({}), {}));
  const IntroOutcome outcome = world.runIntro();
  if (outcome.end != IntroOutcome::End::handedOver || !world.starter.started) {
    throw std::runtime_error("the intro did not reach the hand-over");
  }

  std::vector<IntroFrame> frames;
  // The final frame repeats the finished title screen: it changes nothing on a terminal,
  // and the finished frame becomes the final one, which the output files wait for.
  for (auto& f : world.display.frames) {
    if (!frames.empty() && frames.back().screen.state() == f.screen.state()) {
      frames.back().kind = f.kind;
      continue;
    }
    frames.push_back(IntroFrame{f.screen, f.kind, f.tick});
  }
  return frames;
}

}  // namespace intro::bench
