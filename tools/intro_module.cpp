// intro-module: packs main modules for the intro and tells whether it would start them.

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "host/module_exec.h"
#include "tools/module_tool.h"

namespace {

using namespace intro;
using Bytes = std::vector<std::uint8_t>;

// This status also covers a module that inspect refuses; a mistake in the arguments gives 2, so a
// script can tell the two apart.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

Result<Bytes> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure::ofErrno(errno, path);
  Bytes bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return Failure{path + ": read error"};
  return bytes;
}

// Writes the whole file or nothing: a half-written module would be refused later with
// an error that points away from the cause.
Result<void> writeFile(const std::string& path, const std::vector<const Bytes*>& parts) {
  {
    // Opening empties a file that already exists. If the opening itself fails, the function
    // returns without removing anything.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Failure::ofErrno(errno, path);
    for (const Bytes* part : parts) {
      out.write(reinterpret_cast<const char*>(part->data()),
                static_cast<std::streamsize>(part->size()));
    }
    // Closing flushes what is still buffered, so a full disk may show only now; the stream is
    // therefore tested after the close and not before.
    out.close();
    if (out) return {};
  }
  // The stream went out of scope with the block above, so the file is closed when the partial
  // output is removed.
  std::remove(path.c_str());
  return Failure{path + ": write error"};
}

// Returns the exit status, so that a caller can report and leave in one statement.
int complain(const std::string& message) {
  std::cerr << "intro-module: " << message << "\n";
  return kExitFailure;
}

// Reads and checks all the parts before it opens the output, so an input that cannot be opened
// leaves an existing module untouched.
int pack(const tool::PackRequest& request) {
  const Result<Bytes> code = readFile(request.code);
  if (!code) return complain(code.failure().what);
  // Data and text are optional: a part that was not named counts as empty and gets size 0 in the
  // header.
  const Result<Bytes> data = request.data ? readFile(*request.data) : Bytes{};
  if (!data) return complain(data.failure().what);
  const Result<Bytes> text = request.text ? readFile(*request.text) : Bytes{};
  if (!text) return complain(text.failure().what);
  // The header holds sizes in 32 bits and packHeader narrows them without a check, so the limit
  // has to be tested before it is called.
  constexpr std::size_t kMaxPart = std::numeric_limits<std::uint32_t>::max();
  if (code->size() > kMaxPart || data->size() > kMaxPart || text->size() > kMaxPart) {
    return complain("a part is larger than 4 GiB, which the header cannot state");
  }
  // This is a warning only: the module is still written and the status is still 0.
  if (!isStartableCode(*code)) {
    std::cerr << "intro-module: warning: " << request.code
              << " is neither a \"#!\" script nor an executable of this machine; the"
                 " intro will refuse it with error 206\n";
  }
  const ModuleHeader header = tool::packHeader(request, code->size(), data->size(), text->size());
  const auto headerArray = header.serialize();
  const Bytes headerBytes(headerArray.begin(), headerArray.end());
  // The order is fixed as header, code, data, text, and inspect relies on the code following the
  // header directly.
  const Result<void> written = writeFile(request.output, {&headerBytes, &*code, &*data, &*text});
  if (!written) return complain(written.failure().what);
  return 0;
}

int inspect(const std::string& path) {
  const Result<Bytes> read = readFile(path);
  if (!read) return complain(read.failure().what);
  const Bytes& file = *read;
  // Made only to ask for this machine's resources; nothing is started.
  ExecModuleStarter platform(StartMode::checkOnly, nullptr);
  const std::optional<ModuleHeader> header = ModuleHeader::parse(file);
  bool startable = false;
  // A file that ends with its header has no code to look at, so startable stays false.
  if (header && file.size() > kModuleHeaderSize) {
    // The header may state more code than the file holds: with codeSize 5000 and 100 bytes after
    // the header, only those 100 are looked at.
    const std::size_t available = file.size() - kModuleHeaderSize;
    const std::span<const std::uint8_t> code(file.data() + kModuleHeaderSize,
                                             std::min<std::size_t>(header->codeSize, available));
    startable = isStartableCode(code);
  }
  const tool::Inspection inspection = tool::inspectModule(file, platform.host(), startable);
  std::cout << path << ":\n" << inspection.report;
  // A refused module gives status 1 although the report was printed, so a script can test a module
  // without reading the text.
  return inspection.fault == ModuleFault::none ? 0 : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const Result<tool::Command> parsed = tool::parseArguments(arguments);
  if (!parsed) {
    // After a mistake the usage goes to the error stream, while help that was asked for goes to
    // standard output with status 0.
    std::cerr << "intro-module: " << parsed.failure().what << "\n" << tool::usageText();
    return kExitUsage;
  }
  switch (parsed->kind) {
    case tool::Command::Kind::help:
      std::cout << tool::helpText();
      return 0;
    case tool::Command::Kind::version:
      std::cout << "intro-module " INTRO_VERSION "\n";
      return 0;
    case tool::Command::Kind::pack:
      return pack(parsed->pack);
    case tool::Command::Kind::inspect:
      return inspect(parsed->inspectPath);
  }
  // Reached only for a kind that the switch does not name.
  return kExitFailure;
}
