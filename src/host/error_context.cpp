#include "host/error_context.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

#include "host/directory.h"
#include "host/module_exec.h"
#include "host/posix_file_system.h"
#include "steps/article_shape.h"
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

// The kind of file `name` is, found as the file system finds files: the exact name, else
// ignoring case; 0 when there is none.
mode_t fileTypeHere(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    const std::optional<std::string> other = findIgnoringCase(".", name);
    if (!other || ::stat(other->c_str(), &st) != 0) return 0;
  }
  return st.st_mode & S_IFMT;
}

}  // namespace

std::vector<std::uint8_t> articleStart(FileSystem& files, FilesFrom from) {
  std::vector<std::uint8_t> start;
  // A device or a pipe would give other bytes than the run read, or none; the current
  // directory is where the user stands, not the disk, when the files come from one.
  if (from == FilesFrom::currentDirectory && fileTypeHere("R2.ASC") != S_IFREG) return start;
  FileSystem::OpenResult opened = files.openForReading("R2.ASC");
  if (!opened.file) return start;
  std::vector<std::uint8_t> buffer(kArticleLook);
  while (start.size() < kArticleLook) {
    const auto room = std::span(buffer).first(kArticleLook - start.size());
    const InputFile::ReadResult r = opened.file->read(room);
    if (r.failure || r.bytes == 0) break;
    start.insert(start.end(), room.begin(), room.begin() + static_cast<std::ptrdiff_t>(r.bytes));
  }
  return start;
}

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

ErrorContext errorContextHere(RunError error, FileSystem& files, const ModuleHost& host,
                              FilesFrom from) {
  ErrorContext context;
  context.directory = currentDirectory().value_or(".");
  const ErrorStep step = errorStepOf(error);
  if (step == ErrorStep::module) context.moduleFault = moduleFaultOf(error, files, host);
  if (step != ErrorStep::any && error.number == err::kPathAccessError) {
    context.fileIsDirectory =
        fileTypeHere(step == ErrorStep::article ? "R2.ASC" : moduleFileName("MAIN")) == S_IFDIR;
  }
  if (step == ErrorStep::article && error.number == err::kSubscriptOutOfRange) {
    context.articleLinesCut = linesCutMadeTooMany(examineArticle(articleStart(files, from)));
  }
  return context;
}

}  // namespace intro
