#pragma once
// The fakes the run-time services' tests drive them with: a display that records every
// frame and a file system held in memory, and the runtime world made of them. The steps'
// tests add a module starter to it (support/fakes.h).

#include <algorithm>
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

// A runtime on a virtual clock whose frames are logged with their ticks, with files in
// memory: everything the run-time services reach the world through.
struct RuntimeWorld {
  explicit RuntimeWorld(StartUpDisplay start = defaultStartUp(DisplayKind::vga))
      : rt(start, clock, display) {}
  RuntimeWorld(const RuntimeWorld&) = delete;
  RuntimeWorld& operator=(const RuntimeWorld&) = delete;

  VirtualClock clock;
  FrameLog display{&clock};
  MemoryFileSystem files;
  Runtime rt;
};

}  // namespace intro::testing
