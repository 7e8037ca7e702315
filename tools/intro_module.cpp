// intro-module: packs main modules for the intro and tells whether it would start them.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "host/module_exec.h"
#include "module_tool.h"

namespace {

using namespace intro;
using Bytes = std::vector<std::uint8_t>;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct FileRead {
  Bytes bytes;
  std::string error;
};

FileRead readFile(const std::string& path) {
  FileRead result;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = path + ": " + std::strerror(errno);
    return result;
  }
  result.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) result.error = path + ": read error";
  return result;
}

// Writes the whole file or nothing: a half-written module would be refused later with
// an error that points away from the cause.
std::string writeFile(const std::string& path, const std::vector<const Bytes*>& parts) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return path + ": " + std::strerror(errno);
    for (const Bytes* part : parts) {
      out.write(reinterpret_cast<const char*>(part->data()),
                static_cast<std::streamsize>(part->size()));
    }
    out.close();
    if (out) return {};
  }
  std::remove(path.c_str());
  return path + ": write error";
}

int complain(const std::string& message) {
  std::cerr << "intro-module: " << message << "\n";
  return kExitFailure;
}

int pack(const tool::PackRequest& request) {
  FileRead code = readFile(request.code);
  if (!code.error.empty()) return complain(code.error);
  FileRead data;
  FileRead text;
  if (request.data) data = readFile(*request.data);
  if (!data.error.empty()) return complain(data.error);
  if (request.text) text = readFile(*request.text);
  if (!text.error.empty()) return complain(text.error);
  constexpr std::size_t kMaxPart = std::numeric_limits<std::uint32_t>::max();
  if (code.bytes.size() > kMaxPart || data.bytes.size() > kMaxPart ||
      text.bytes.size() > kMaxPart) {
    return complain("a part is larger than 4 GiB, which the header cannot state");
  }
  if (!isStartableCode(code.bytes)) {
    std::cerr << "intro-module: warning: " << request.code
              << " is neither a \"#!\" script nor an executable of this machine; the"
                 " intro will refuse it with error 206\n";
  }
  const ModuleHeader header =
      tool::packHeader(request, code.bytes.size(), data.bytes.size(), text.bytes.size());
  const auto headerArray = header.serialize();
  const Bytes headerBytes(headerArray.begin(), headerArray.end());
  const std::string error =
      writeFile(request.output, {&headerBytes, &code.bytes, &data.bytes, &text.bytes});
  if (!error.empty()) return complain(error);
  return 0;
}

int inspect(const std::string& path) {
  const FileRead file = readFile(path);
  if (!file.error.empty()) return complain(file.error);
  ExecModuleStarter platform(StartMode::checkOnly, nullptr);
  const std::optional<ModuleHeader> header = ModuleHeader::parse(file.bytes);
  bool startable = false;
  if (header && file.bytes.size() > kModuleHeaderSize) {
    const std::size_t available = file.bytes.size() - kModuleHeaderSize;
    const std::span<const std::uint8_t> code(file.bytes.data() + kModuleHeaderSize,
                                             std::min<std::size_t>(header->codeSize, available));
    startable = isStartableCode(code);
  }
  const tool::Inspection inspection = tool::inspectModule(file.bytes, platform.host(), startable);
  std::cout << path << ":\n" << inspection.report;
  return inspection.fault == ModuleFault::none ? 0 : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const tool::ParsedArguments parsed = tool::parseArguments(arguments);
  if (!parsed.error.empty()) {
    std::cerr << "intro-module: " << parsed.error << "\n" << tool::usageText();
    return kExitUsage;
  }
  switch (parsed.command.kind) {
    case tool::Command::Kind::help:
      std::cout << tool::helpText();
      return 0;
    case tool::Command::Kind::pack:
      return pack(parsed.command.pack);
    case tool::Command::Kind::inspect:
      return inspect(parsed.command.inspectPath);
  }
  return kExitFailure;
}
