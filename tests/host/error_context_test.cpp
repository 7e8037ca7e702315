/*
 * Pairs of a run error and the bytes of MAIN.TBC, held in a memory file system, are given to
 * moduleFaultOf, which must name the fault behind the error. A second test goes through
 * errorContextHere and uses the file system's count of opens to show that the module is looked at
 * only when the error's position belongs to the hand-over.
 */
#include "host/error_context.h"

#include <gtest/gtest.h>

#include "steps/hand_over.h"
#include "support/fakes.h"
#include "support/module_fixtures.h"

namespace intro {
namespace {

using testing::ModuleParts;

// The memory is 640 KiB, so the "too big" case, which asks for 641 KiB, misses by the smallest
// step.
const ModuleHost kPc{std::uint64_t{640} * 1024, true};

// The header starts out fitting the parts and change then spoils one field, so a reported fault
// can come only from that field. A change that does nothing gives a sound file.
std::string withHeader(void (*change)(ModuleHeader&), const ModuleParts& parts = {}) {
  ModuleHeader header = testing::headerFor(parts);
  change(header);
  return testing::moduleFile(header, parts);
}

TEST(ErrorContext, FindsWhatTheModuleChecksFound) {
  ModuleParts foreign;
  // The length 4 is given because the literal holds a zero byte, where a plain conversion would
  // stop.
  foreign.code = std::string("MZ\x90\x00", 4) + std::string(60, '\0');
  struct Case {
    const char* name;
    // Without a value no MAIN.TBC exists, and the fault has to follow from the error's position
    // alone.
    std::optional<std::string> file;
    RunError error;
    ModuleFault fault;
  };
  const Case cases[] = {
      {"a DOS program",
       std::string("MZ") + std::string(200, '\0'),
       {206, pos::kModuleHeader},
       ModuleFault::magic},
      {"a short file", std::string("rz"), {206, pos::kModuleHeader}, ModuleFault::shortHeader},
      {"another revision",
       withHeader([](ModuleHeader& h) { h.runtimeRevision = 0x0111; }),
       {205, pos::kModuleHeader},
       ModuleFault::runtimeRevision},
      {"another block",
       withHeader([](ModuleHeader& h) { h.blockSignature = 1; }),
       {203, pos::kModuleHeader},
       ModuleFault::signature},
      {"too big",
       withHeader([](ModuleHeader& h) { h.memoryKiB = 641; }),
       {258, pos::kModuleHeader},
       ModuleFault::memory},
      {"code for another system",
       testing::moduleFile(testing::headerFor(foreign), foreign),
       {206, pos::kModuleStart},
       ModuleFault::codeNotStartable},
      {"a script exec refused",
       withHeader([](ModuleHeader&) {}),
       {206, pos::kModuleStart},
       ModuleFault::none},
      {"cut in the code, told by the position",
       std::nullopt,
       {5, pos::kModuleCode},
       ModuleFault::truncatedCode},
      {"cut in the data", std::nullopt, {5, pos::kModuleData}, ModuleFault::truncatedData},
      {"cut in the text", std::nullopt, {206, pos::kModuleText}, ModuleFault::truncatedText},
      {"gone since", std::nullopt, {206, pos::kModuleStart}, ModuleFault::none},
      {"no room", withHeader([](ModuleHeader&) {}), {7, pos::kModuleStart}, ModuleFault::none},
  };
  for (const Case& c : cases) {
    testing::MemoryFileSystem files;
    if (c.file) files.add("MAIN.TBC", *c.file);
    EXPECT_EQ(moduleFaultOf(c.error, files, kPc), c.fault) << c.name;
    // Looking for the cause may open the module once at most, and not at all is also fine.
    EXPECT_LE(files.opens, 1) << c.name;
  }
}

TEST(ErrorContext, LooksAtTheModuleOnlyForErrorsOfTheHandOver) {
  testing::MemoryFileSystem files;
  files.add("MAIN.TBC", "MZ");
  const ErrorContext article = errorContextHere(RunError{53, 0x0200}, files, kPc);
  EXPECT_EQ(files.opens, 0);
  EXPECT_EQ(article.moduleFault, ModuleFault::none);
  EXPECT_FALSE(article.directory.empty());
  const ErrorContext module = errorContextHere(RunError{206, pos::kModuleHeader}, files, kPc);
  // The file is just the two bytes "MZ", so it counts as short; the same letters followed by 200
  // zeros are reported as a wrong magic.
  EXPECT_EQ(module.moduleFault, ModuleFault::shortHeader);
}

}  // namespace
}  // namespace intro
