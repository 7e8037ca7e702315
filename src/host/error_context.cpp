#include "host/error_context.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "host/directory.h"
#include "host/module_exec.h"
#include "steps/hand_over.h"

namespace intro {
namespace {

// Enough of the code to tell a script or an executable header.
constexpr std::size_t kCodeLook = 64;

// The header and the start of the code, never more: the file may be endless.
std::vector<std::uint8_t> moduleStart(FileSystem& files) {
  std::vector<std::uint8_t> start;
  FileSystem::OpenResult opened = files.openForReading(moduleFileName("MAIN"));
  if (!opened.file) return start;
  std::array<std::uint8_t, kModuleHeaderSize + kCodeLook> buffer{};
  while (start.size() < buffer.size()) {
    const auto room = std::span(buffer).first(buffer.size() - start.size());
    const InputFile::ReadResult r = opened.file->read(room);
    if (r.failure || r.bytes == 0) break;
    start.insert(start.end(), room.begin(), room.begin() + static_cast<std::ptrdiff_t>(r.bytes));
  }
  return start;
}

}  // namespace

ModuleFault moduleFaultOf(RunError error, FileSystem& files, const ModuleHost& host) {
  switch (error.position) {
    case pos::kModuleCode:
      return ModuleFault::truncatedCode;
    case pos::kModuleData:
      return ModuleFault::truncatedData;
    case pos::kModuleText:
      return ModuleFault::truncatedText;
    case pos::kModuleHeader:
      return checkModuleHeader(moduleStart(files), host);
    case pos::kModuleStart: {
      if (error.number != err::kModuleNotFit) return ModuleFault::none;
      const std::vector<std::uint8_t> start = moduleStart(files);
      const std::optional<ModuleHeader> header = ModuleHeader::parse(start);
      if (!header) return ModuleFault::none;
      const std::span<const std::uint8_t> code = std::span(start).subspan(kModuleHeaderSize);
      const bool startable =
          isStartableCode(code.first(std::min<std::size_t>(header->codeSize, code.size())));
      return startable ? ModuleFault::none : ModuleFault::codeNotStartable;
    }
    default:
      return ModuleFault::none;
  }
}

ErrorContext errorContextHere(RunError error, FileSystem& files, const ModuleHost& host) {
  ErrorContext context;
  context.directory = currentDirectory().value_or(".");
  if (errorStepOf(error) == ErrorStep::module)
    context.moduleFault = moduleFaultOf(error, files, host);
  return context;
}

}  // namespace intro
