#pragma once
// The fakes the model's tests drive it with: the runtime world of support/runtime_fakes.h
// and a module starter that records what it was given; and the one world made of them that
// every model test, fuzz target and benchmark runs in.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "steps/module_starter.h"
#include "steps/program_sequence.h"
#include "support/runtime_fakes.h"

namespace intro::testing {

// Records the one start it is asked for; can refuse it with an error number, as a
// platform that cannot start the code does.
class RecordingModuleStarter final : public ModuleStarter {
 public:
  ModuleHost facts{std::uint64_t{640} * 1024, true};
  TerminalHandBack handBack{true, false, true, {0xAA, 0xBB}};
  std::optional<ErrorNumber> refuseWith;

  struct Start {
    std::vector<std::uint8_t> code;
    std::vector<std::uint8_t> image;
  };
  std::optional<Start> started;
  std::function<void()> onStart;  // runs first thing in start(), to look at the world

  ModuleHost host() override { return facts; }
  TerminalHandBack terminalHandBack() override { return handBack; }
  // Reads the code and the image's parts through the file, as a platform without a
  // faster way would.
  std::uint64_t takeCode(InputFile& file, std::uint32_t size) override {
    code_ = readUpTo(file, size);
    return code_.size();
  }
  std::uint64_t placeInImage(InputFile& file, std::uint32_t size, std::uint64_t at) override {
    std::vector<std::uint8_t>& part = parts_[at];
    part = readUpTo(file, size);
    return part.size();
  }
  void start(const ImageFrame& frame) override {
    if (onStart) onStart();
    if (refuseWith) fail(*refuseWith);
    std::vector<std::uint8_t> image(frame.head);
    image.resize(frame.tailAt);
    for (const auto& [at, part] : parts_) {
      std::copy(part.begin(), part.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    }
    image.insert(image.end(), frame.tail.begin(), frame.tail.end());
    started = Start{code_, image};
  }

 private:
  static std::vector<std::uint8_t> readUpTo(InputFile& file, std::uint32_t size) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    while (bytes.size() < size) {
      const std::size_t want = std::min<std::size_t>(sizeof chunk, size - bytes.size());
      const InputFile::ReadResult r = file.read(std::span(chunk, want));
      if (r.failure) fail(errorNumberFor(r.failure, err::kOutOfMemory));
      if (r.bytes == 0) break;
      bytes.insert(bytes.end(), chunk, chunk + r.bytes);
    }
    return bytes;
  }

  std::vector<std::uint8_t> code_;
  std::map<std::uint64_t, std::vector<std::uint8_t>> parts_;
};

// A runtime on a virtual clock whose frames are logged with their ticks, with files in
// memory and a recording module starter: everything the model reaches the world through.
// Tests add files and change the starter before they run a step.
struct TestWorld : RuntimeWorld {
  using RuntimeWorld::RuntimeWorld;

  // The whole program, first step to hand-over, as the platform runs it.
  IntroOutcome runIntro() { return intro::runIntro(rt, ports); }

  RecordingModuleStarter starter;
  // The equipment list of a PC whose display is the start-up one.
  IntroPorts ports{files, starter, equipmentByte(rt.screen.kind())};
};

}  // namespace intro::testing
