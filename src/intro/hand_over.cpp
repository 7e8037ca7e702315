#include "intro/hand_over.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "intro/hand_over_image.h"
#include "intro/module_header.h"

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

Bytes loadSection(Runtime& rt, InputFile& file, std::uint32_t size, CodePosition position,
                  ModuleFault whenShort) {
  return rt.step(position, [&] {
    try {
      Bytes bytes = readUpTo(file, size);
      if (bytes.size() < size) fail(errorNumberOf(whenShort));
      return bytes;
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

// The image is the last large allocation before the start; no room for it is a
// shortage while the module's data is placed.
Bytes placeImage(HandOverImage& image) {
  if (std::uint64_t{image.data.size()} + image.text.size() > kMaxImageModuleBytes) {
    fail(err::kOutOfMemory);
  }
  try {
    Bytes bytes = image.serialize();
    image.data = Bytes{};
    image.text = Bytes{};
    return bytes;
  } catch (const std::bad_alloc&) {
    fail(err::kOutOfMemory);
  }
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

  HandOverImage image;
  image.block = block;
  takeCode(rt, *file, starter, header.codeSize);
  image.data =
      loadSection(rt, *file, header.dataSize, pos::kModuleData, ModuleFault::truncatedData);
  image.text =
      loadSection(rt, *file, header.textSize, pos::kModuleText, ModuleFault::truncatedText);
  file.reset();

  image.screen = rt.screen.state();
  image.terminal = starter.terminalHandBack();
  rt.step(pos::kModuleStart, [&] {
    const Bytes bytes = placeImage(image);
    rt.present(FrameKind::final);
    starter.start(bytes);
  });
}

}  // namespace intro
