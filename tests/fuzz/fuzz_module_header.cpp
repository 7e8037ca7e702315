// The main module's file as anything at all: the hand-over opens it, checks the header
// and the lengths it announces, loads code, data and text constants and starts it.
//
// Input: byte 0 says what the machine offers (bit 0: no coprocessor; bits 1-3: memory,
// from none to plenty), byte 1 the most bytes one read returns, byte 2 bit 0 that the
// platform cannot start the code; the rest is the file.
//
// Checked against a reading of the header written out here: the first failing check
// gives its error at its position (206 short or wrong magic or version, 205 revision, 204
// coprocessor, 203 signature, 258 memory, then 5, 5 and 206 for a file ending within the
// code, data or text constants); a fit module starts once with exactly its code and an
// image that parses back to the block, its data, its text and the screen; the file is
// closed before the start and after every failure; no allocation follows the header's
// figures rather than the file's length (ASan's allocation limit catches that).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "steps/hand_over.h"
#include "steps/module_header.h"
#include "support/fakes.h"

namespace intro {
namespace {

using Bytes = std::vector<std::uint8_t>;

const HandOverBlock kBlock{640, 480, 12.0f, 2, 1, 67, 0.0f};

std::uint32_t le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

std::uint16_t le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                    static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// The error the file must end the hand-over with, or nothing for a fit module.
std::optional<RunError> expectedFailure(const std::string& f, const ModuleHost& host) {
  const auto header = [](ErrorNumber n) { return RunError{n, pos::kModuleHeader}; };
  if (f.size() < 128 || f[0] != 'r' || f[1] != 'z' || le16(f, 2) != 1) return header(206);
  if (le16(f, 4) != 0x0110 || static_cast<std::uint8_t>(f[6]) != 0x41) return header(205);
  if ((le16(f, 12) & 0x8000) != 0 && !host.coprocessorPresent) return header(204);
  if (le16(f, 16) != 0x0464) return header(203);
  if (std::uint64_t{le32(f, 8)} * 1024 > host.memoryAvailableBytes) return header(258);
  const std::uint64_t codeEnd = 128 + std::uint64_t{le32(f, 18)};
  const std::uint64_t dataEnd = codeEnd + le32(f, 22);
  const std::uint64_t textEnd = dataEnd + le32(f, 26);
  if (f.size() < codeEnd) return RunError{5, pos::kModuleCode};
  if (f.size() < dataEnd) return RunError{5, pos::kModuleData};
  if (f.size() < textEnd) return RunError{206, pos::kModuleText};
  return std::nullopt;
}

Bytes slice(const std::string& f, std::uint64_t from, std::uint32_t size) {
  return Bytes(f.begin() + static_cast<std::ptrdiff_t>(from),
               f.begin() + static_cast<std::ptrdiff_t>(from + size));
}

void checkStart(const testing::RecordingModuleStarter& starter, const std::string& f,
                const TextScreen& screen) {
  FUZZ_CHECK(starter.started.has_value(), "a fit module is started");
  const std::uint32_t code = le32(f, 18), data = le32(f, 22), text = le32(f, 26);
  FUZZ_CHECK(starter.started->code == slice(f, 128, code), "started with exactly its code");
  const ImageParse parsed = parseHandOverImage(starter.started->image);
  FUZZ_CHECK(parsed.image.has_value(), "the image it is handed parses");
  const HandOverImage& image = *parsed.image;
  FUZZ_CHECK(image.block == kBlock, "the block unchanged");
  FUZZ_CHECK(image.data == slice(f, 128 + std::uint64_t{code}, data), "its data");
  FUZZ_CHECK(image.text == slice(f, 128 + std::uint64_t{code} + data, text), "its text");
  FUZZ_CHECK(image.screen == screen.state(), "the screen as it was left");
}

ModuleHost hostOf(std::uint8_t facts) {
  constexpr std::uint64_t kMemory[] = {0,        1023,      1024,       640 * 1024,
                                       1u << 20, 16u << 20, 1ull << 32, UINT64_MAX};
  return ModuleHost{kMemory[(facts >> 1) & 7], (facts & 1) == 0};
}

}  // namespace
}  // namespace intro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  fuzz::ByteReader in(data, size);
  const std::uint8_t facts = in.byte();
  testing::TestWorld world;
  testing::MemoryFileSystem& files = world.files;
  testing::RecordingModuleStarter& starter = world.starter;
  testing::MemoryFileSystem::Entry& file = files.files["MAIN.TBC"];
  file.largestRead = in.byte();
  const bool unstartable = (in.byte() & 1) != 0;
  file.bytes = in.rest();
  starter.facts = hostOf(facts);
  if (unstartable) starter.refuseWith = err::kModuleNotFit;
  starter.onStart = [&] { FUZZ_CHECK(files.openNow == 0, "closed before the start"); };

  const std::optional<RunError> error =
      testing::fatalError([&] { chainToMain(world.rt, files, starter, kBlock, "MAIN.TBC"); });
  FUZZ_CHECK(files.openNow == 0, "the file is closed however the hand-over ended");
  FUZZ_CHECK(files.opens == 1, "the file is opened once");

  const std::optional<RunError> expected = expectedFailure(file.bytes, starter.facts);
  if (expected) {
    FUZZ_CHECK(error == expected, "the first failing check, at its position");
    FUZZ_CHECK(!starter.started, "nothing of a refused module starts");
    return 0;
  }
  if (unstartable) {
    FUZZ_CHECK((error == RunError{err::kModuleNotFit, pos::kModuleStart}),
               "a code the platform cannot start is 206 at the start");
    return 0;
  }
  FUZZ_CHECK(!error, "a fit module starts");
  checkStart(starter, file.bytes, world.rt.screen);
  return 0;
}
