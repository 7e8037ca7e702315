#pragma once
// The fakes the model's tests drive it with: a display that records every frame, a
// file system held in memory, and a module starter that records what it was given; and
// the one world made of them that every model test, fuzz target and benchmark runs in.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/display.h"
#include "runtime/file_system.h"
#include "runtime/run_error.h"
#include "runtime/runtime.h"
#include "runtime/text_screen.h"
#include "steps/module_starter.h"
#include "steps/program_sequence.h"

namespace intro::testing {

// The error number a service raised while running `f`, or 0 when it raised none.
ErrorNumber serviceError(auto&& f) {
  try {
    f();
  } catch (const ServiceFailure& e) {
    return e.number;
  }
  return 0;
}

// The error that ended the program while running `f`, or nothing when it ran to its end.
std::optional<RunError> fatalError(auto&& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.error;
  }
  return std::nullopt;
}

class FrameLog final : public Display {
 public:
  struct Frame {
    TextScreen screen;
    FrameKind kind;
    std::uint32_t tick;  // the clock when the frame was handed over
  };
  explicit FrameLog(TickClock* clock = nullptr) : clock_(clock) {}
  void present(const TextScreen& screen, FrameKind kind) override {
    frames.push_back(Frame{screen, kind, clock_ ? clock_->ticks() : 0});
  }
  std::vector<Frame> frames;

 private:
  TickClock* clock_;
};

// Files by exact name. A file can also be made to fail at open, or after some bytes, and
// be served in pieces, as a worn disk or an odd file system hands it out.
class MemoryFileSystem final : public FileSystem {
 public:
  struct Entry {
    std::string bytes;
    IoFailure openFailure;
    IoFailure readFailure;  // reported once `failAfter` bytes have been read
    std::size_t failAfter = SIZE_MAX;
    std::size_t largestRead = 0;  // the most bytes one read returns; 0: as many as asked
  };
  std::map<std::string, Entry> files;
  int opens = 0;
  int openNow = 0;  // files opened and not yet closed

  void add(const std::string& name, std::string bytes) { files[name].bytes = std::move(bytes); }

  OpenResult openForReading(std::string_view name) override {
    ++opens;
    auto it = files.find(std::string(name));
    if (it == files.end()) return {nullptr, IoFailure::os(2)};
    if (it->second.openFailure) return {nullptr, it->second.openFailure};
    return {std::make_unique<File>(it->second, openNow), {}};
  }

 private:
  class File final : public InputFile {
   public:
    File(const Entry& e, int& openNow) : entry_(e), openNow_(openNow) { ++openNow_; }
    ~File() override { --openNow_; }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ReadResult read(std::span<std::uint8_t> into) override {
      if (offset_ >= entry_.failAfter) return {0, entry_.readFailure};
      std::size_t n = std::min(into.size(), entry_.bytes.size() - offset_);
      if (entry_.largestRead != 0) n = std::min(n, entry_.largestRead);
      n = std::min(n, entry_.failAfter - offset_);
      for (std::size_t i = 0; i < n; ++i)
        into[i] = static_cast<std::uint8_t>(entry_.bytes[offset_ + i]);
      offset_ += n;
      return {n, {}};
    }

   private:
    const Entry& entry_;
    int& openNow_;
    std::size_t offset_ = 0;
  };
};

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
struct TestWorld {
  explicit TestWorld(StartUpDisplay start = defaultStartUp(DisplayKind::vga))
      : rt(start, clock, display) {}
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  // The whole program, first step to hand-over, as the platform runs it.
  IntroOutcome runIntro() { return intro::runIntro(rt, ports); }

  VirtualClock clock;
  FrameLog display{&clock};
  MemoryFileSystem files;
  RecordingModuleStarter starter;
  Runtime rt;
  // The equipment list of a PC whose display is the start-up one.
  IntroPorts ports{files, starter,
                   static_cast<std::uint8_t>(equipmentDisplayBits(rt.screen.kind()) << 4)};
};

}  // namespace intro::testing
