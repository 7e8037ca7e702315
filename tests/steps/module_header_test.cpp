/*
 * Tests how a module file's 128-byte header is written, read back and judged. Headers are built as
 * ModuleHeader values, turned into bytes by serialize and passed to checkModuleHeader with a
 * ModuleHost, so the checks work on the byte form and not on the struct. The first failing check
 * gives a ModuleFault, which errorNumberOf turns into a number. The lengths of the code, data and
 * text parts are judged separately by checkModuleLength, which needs just the header and the
 * file's size.
 */
#include "steps/module_header.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/module_fixtures.h"

namespace intro {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(ModuleHeader, SerializesEveryFieldLittleEndianWithReservedBytesZero) {
  ModuleHeader h;
  // Values with unlike bytes make a swapped order show: 0x00012345 has to come out as 45 23 01 00.
  h.memoryKiB = 0x00012345;
  h.optionFlags = 0x8001;
  h.codeSize = 0x01020304;
  h.dataSize = 5;
  h.textSize = 0x0A0B;
  const auto bytes = h.serialize();
  // The last field, textSize, takes offsets 26 to 29; the loop further down covers the rest of the
  // header.
  const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 30);
  const std::vector<std::uint8_t> expected{
      'r', 'z',  1,    0, 0x10, 0x01, 0x41, 0, 0x45, 0x23, 0x01, 0,    0x01, 0x80, 0,
      0,   0x64, 0x04, 4, 3,    2,    1,    5, 0,    0,    0,    0x0B, 0x0A, 0,    0};
  EXPECT_EQ(head, expected);
  for (std::size_t i = 30; i < kModuleHeaderSize; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(ModuleHeader::parse(bytes), h);
  EXPECT_EQ(h.fileSize(), 128u + 0x01020304 + 5 + 0x0A0B);
}

TEST(ModuleHeader, ChecksRunInTheirOrderAndGiveTheirErrorNumbers) {
  struct Case {
    const char* name;
    std::function<void(ModuleHeader&)> change;
    ModuleHost host;
    ModuleFault fault;
    ErrorNumber error;
  };
  // The host's memory is in bytes, the header's in KiB: 640 KiB is 655360 and just fits, 641 KiB
  // is 656384 and does not. The largest field value times 1024 no longer fits in 32 bits; as a
  // signed 32-bit number it would be -1024 and seem to fit.
  const ModuleHost pc{640 * 1024, true};
  // Bit 15 of optionFlags is what asks for a coprocessor. On this host 0x8000 is refused, while
  // 0x7FFF, with the lower bits all set, passes.
  const ModuleHost noCoprocessor{640 * 1024, false};
  const Case cases[] = {
      {"fit", [](ModuleHeader&) {}, pc, ModuleFault::none, 0},
      {"magic RZ",
       [](ModuleHeader& h) {
         h.magic = {'R', 'Z'};
       },
       pc, ModuleFault::magic, 206},
      {"executable MZ",
       [](ModuleHeader& h) {
         h.magic = {'M', 'Z'};
       },
       pc, ModuleFault::magic, 206},
      {"version 0", [](ModuleHeader& h) { h.formatVersion = 0; }, pc, ModuleFault::formatVersion,
       206},
      {"version 2", [](ModuleHeader& h) { h.formatVersion = 2; }, pc, ModuleFault::formatVersion,
       206},
      {"revision", [](ModuleHeader& h) { h.runtimeRevision = 0x0111; }, pc,
       ModuleFault::runtimeRevision, 205},
      {"revision part 2", [](ModuleHeader& h) { h.runtimeRevisionPart2 = 0x40; }, pc,
       ModuleFault::runtimeRevision, 205},
      {"coprocessor needed, none", [](ModuleHeader& h) { h.optionFlags = 0x8000; }, noCoprocessor,
       ModuleFault::coprocessor, 204},
      {"coprocessor needed, present", [](ModuleHeader& h) { h.optionFlags = 0x8000; }, pc,
       ModuleFault::none, 0},
      {"other flags, no coprocessor", [](ModuleHeader& h) { h.optionFlags = 0x7FFF; },
       noCoprocessor, ModuleFault::none, 0},
      {"signature", [](ModuleHeader& h) { h.blockSignature = 0x0465; }, pc, ModuleFault::signature,
       203},
      {"memory one KiB over", [](ModuleHeader& h) { h.memoryKiB = 641; }, pc, ModuleFault::memory,
       258},
      {"memory exactly all", [](ModuleHeader& h) { h.memoryKiB = 640; }, pc, ModuleFault::none, 0},
      {"memory 4 TiB", [](ModuleHeader& h) { h.memoryKiB = 0xFFFFFFFF; }, pc, ModuleFault::memory,
       258},
      {"magic before revision",
       [](ModuleHeader& h) {
         h.magic = {'x', 'x'};
         h.runtimeRevision = 0;
       },
       pc, ModuleFault::magic, 206},
      {"revision before coprocessor",
       [](ModuleHeader& h) {
         h.runtimeRevision = 0;
         h.optionFlags = 0x8000;
       },
       noCoprocessor, ModuleFault::runtimeRevision, 205},
      {"coprocessor before signature",
       [](ModuleHeader& h) {
         h.optionFlags = 0x8000;
         h.blockSignature = 0;
       },
       noCoprocessor, ModuleFault::coprocessor, 204},
      {"signature before memory",
       [](ModuleHeader& h) {
         h.blockSignature = 0;
         h.memoryKiB = 100000;
       },
       pc, ModuleFault::signature, 203},
  };
  for (const Case& c : cases) {
    ModuleHeader h;
    // 64 KiB is within both hosts' 640, so a case about another field cannot fail on memory. It is
    // set before change runs, so that the memory cases can replace it.
    h.memoryKiB = 64;
    c.change(h);
    const auto bytes = h.serialize();
    const ModuleFault fault = checkModuleHeader(bytes, c.host);
    EXPECT_EQ(fault, c.fault) << c.name;
    EXPECT_EQ(errorNumberOf(fault), c.error) << c.name;
  }
}

TEST(ModuleHeader, AFileShorterThanTheHeaderIsNotFit) {
  const ModuleHost pc{640 * 1024, true};
  const std::string whole = testing::moduleFile(ModuleHeader{}, {});
  // No bytes, the magic alone, and one byte short of a header. A correct magic does not help when
  // the rest is cut off.
  for (std::size_t length : {0u, 2u, 127u}) {
    const auto bytes = bytesOf(whole.substr(0, length));
    EXPECT_EQ(checkModuleHeader(bytes, pc), ModuleFault::shortHeader) << length;
  }
  EXPECT_EQ(errorNumberOf(ModuleFault::shortHeader), 206);
}

TEST(ModuleHeader, LengthChecksTellCodeAndDataFromTextConstants) {
  ModuleHeader h;
  h.codeSize = 10;
  h.dataSize = 5;
  h.textSize = 3;
  struct Case {
    std::uint64_t fileSize;
    ModuleFault fault;
  };
  // The parts follow the 128 header bytes in order, so code ends at 138, data at 143 and text at
  // 146. A size exactly at one part's end moves the fault on to the next part, and bytes beyond
  // 146 are no fault.
  const Case cases[] = {{128, ModuleFault::truncatedCode}, {137, ModuleFault::truncatedCode},
                        {138, ModuleFault::truncatedData}, {142, ModuleFault::truncatedData},
                        {143, ModuleFault::truncatedText}, {145, ModuleFault::truncatedText},
                        {146, ModuleFault::none},          {4000, ModuleFault::none}};
  for (const Case& c : cases) EXPECT_EQ(checkModuleLength(h, c.fileSize), c.fault) << c.fileSize;
  EXPECT_EQ(errorNumberOf(ModuleFault::truncatedCode), 5);
  EXPECT_EQ(errorNumberOf(ModuleFault::truncatedData), 5);
  EXPECT_EQ(errorNumberOf(ModuleFault::truncatedText), 206);
  EXPECT_EQ(errorNumberOf(ModuleFault::dataPlacement), 7);
  EXPECT_EQ(errorNumberOf(ModuleFault::codeNotStartable), 206);
}

}  // namespace
}  // namespace intro
