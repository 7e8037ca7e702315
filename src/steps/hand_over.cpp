#include "steps/hand_over.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "steps/hand_over_image.h"
#include "steps/module_header.h"

namespace intro {
namespace {

constexpr std::size_t kMaxModuleName = 255;
constexpr std::size_t kExtensionWindow = 4;
constexpr std::uint64_t kReadChunk = 64 * 1024;

using Bytes = std::vector<std::uint8_t>;

// Reads up to `count` bytes, fewer only where the file ends. The buffer grows with what
// actually arrives, so a header that announces more than the file holds is found out as
// a short file, not as a huge allocation.
Bytes readUpTo(InputFile& file, std::uint64_t count) {
  Bytes out;
  while (out.size() < count) {
    const std::size_t have = out.size();
    const auto want = static_cast<std::size_t>(std::min(kReadChunk, count - have));
    out.resize(have + want);
    const InputFile::ReadResult r = file.read(std::span(out).subspan(have, want));
    if (r.failure) fail(errorNumberFor(r.failure, err::kOutOfMemory));
    out.resize(have + r.bytes);
    if (r.bytes == 0) break;
  }
  return out;
}

// Reads and drops up to `count` bytes; returns how many there were.
std::uint64_t skipUpTo(InputFile& file, std::uint64_t count) {
  std::uint8_t chunk[kReadChunk];
  std::uint64_t done = 0;
  while (done < count) {
    const auto want = static_cast<std::size_t>(std::min(kReadChunk, count - done));
    const InputFile::ReadResult r = file.read(std::span(chunk, want));
    if (r.failure) fail(errorNumberFor(r.failure, err::kOutOfMemory));
    if (r.bytes == 0) break;
    done += r.bytes;
  }
  return done;
}

// The data and the text constants go straight into the image, as the code goes to where
// it runs. Parts too large for the image's 32-bit sizes are only read, so that a short
// file is still found out first; the start then refuses them (7).
void placePart(Runtime& rt, InputFile& file, ModuleStarter& starter, std::uint32_t size,
               std::optional<std::uint64_t> at, CodePosition position, ModuleFault whenShort) {
  rt.step(position, [&] {
    try {
      const std::uint64_t placed =
          at ? starter.placeInImage(file, size, *at) : skipUpTo(file, size);
      if (placed < size) fail(errorNumberOf(whenShort));
    } catch (const std::bad_alloc&) {
      fail(err::kOutOfMemory);
    }
  });
}

// The code goes from the file to where it will run without passing through the
// program's memory: a large module costs its size once, and only outside the program.
void takeCode(Runtime& rt, InputFile& file, ModuleStarter& starter, std::uint32_t size) {
  rt.step(pos::kModuleCode, [&] {
    try {
      if (starter.takeCode(file, size) < size) fail(errorNumberOf(ModuleFault::truncatedCode));
    } catch (const std::bad_alloc&) {
      fail(err::kOutOfMemory);
    }
  });
}

std::unique_ptr<InputFile> openModule(Runtime& rt, FileSystem& files, const std::string& name) {
  return rt.step(pos::kModuleOpen, [&] {
    FileSystem::OpenResult opened = files.openForReading(name);
    if (opened.failure) fail(errorNumberFor(opened.failure, err::kOutOfMemory));
    return std::move(opened.file);
  });
}

ModuleHeader checkedHeader(Runtime& rt, InputFile& file, ModuleStarter& starter) {
  return rt.step(pos::kModuleHeader, [&] {
    const Bytes bytes = readUpTo(file, kModuleHeaderSize);
    const ModuleFault fault = checkModuleHeader(bytes, starter.host());
    if (fault != ModuleFault::none) fail(errorNumberOf(fault));
    return *ModuleHeader::parse(bytes);
  });
}

}  // namespace

std::string moduleFileName(std::string_view name) {
  std::string file(name.substr(0, kMaxModuleName));
  const std::size_t n = file.size();
  for (std::size_t i = 0; i < kExtensionWindow && i < n; ++i) {
    const char c = file[n - 1 - i];
    if (c == '\\') break;
    if (c == '.') return file;
  }
  return file + ".TBC";
}

void chainToMain(Runtime& rt, FileSystem& files, ModuleStarter& starter, const HandOverBlock& block,
                 std::string_view name) {
  std::unique_ptr<InputFile> file = openModule(rt, files, moduleFileName(name));
  // From here the intro cannot go on: either the module starts or the program ends.
  rt.trap.dropHandler();
  const ModuleHeader header = checkedHeader(rt, *file, starter);

  takeCode(rt, *file, starter, header.codeSize);
  // Nothing draws from here to the start: the screen is the one the module gets.
  HandOverImage image;
  image.block = block;
  image.screen = rt.screen.state();
  image.terminal = starter.terminalHandBack();
  const bool fits = std::uint64_t{header.dataSize} + header.textSize <= kMaxImageModuleBytes;
  const ImageFrame frame = image.frame(fits ? header.dataSize : 0, fits ? header.textSize : 0);
  const auto at = [&](std::uint64_t offset) { return fits ? std::optional(offset) : std::nullopt; };
  placePart(rt, *file, starter, header.dataSize, at(frame.dataAt), pos::kModuleData,
            ModuleFault::truncatedData);
  placePart(rt, *file, starter, header.textSize, at(frame.textAt), pos::kModuleText,
            ModuleFault::truncatedText);
  file.reset();

  rt.step(pos::kModuleStart, [&] {
    // No room for the image is a shortage while the module's data is placed.
    if (!fits) fail(err::kOutOfMemory);
    rt.present(FrameKind::final);
    starter.start(frame);
  });
}

}  // namespace intro
