/*
 * Checks that startUpRefusal compares a machine's facts with the program's needs and gives the
 * message for the first need not met, or nullopt when all are met.
 */
#include "steps/start_up.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace intro {
namespace {

TEST(StartUpRefusal, EachCheckAtItsEdgeAndTheFirstFailingOneSpeaks) {
  constexpr std::string_view kDos = "Requires DOS #2.XX/3.XX";
  constexpr std::string_view kMemory = "Program too big to fit in memory";
  constexpr std::string_view kCoprocessor = "Missing numeric co-processor";
  struct Case {
    const char* what;
    MachineFacts facts;  // OS version, memory there, memory needed, coprocessor, needed
    std::optional<std::string_view> refusal;
  };
  // Memory equal to the need is enough: 600 for 600 passes, 599 does not. The last two rows break
  // several needs at once, which fixes the order as DOS version, memory, coprocessor.
  const Case cases[] = {
      {"all fit", {5, 640, 600, true, true}, std::nullopt},
      {"DOS 2 is enough", {2, 640, 600, true, false}, std::nullopt},
      {"exactly the memory needed", {3, 600, 600, true, false}, std::nullopt},
      {"no coprocessor, none needed", {5, 640, 600, false, false}, std::nullopt},
      {"DOS 1", {1, 640, 600, true, false}, kDos},
      {"one byte short", {5, 599, 600, true, false}, kMemory},
      {"coprocessor needed and missing", {5, 640, 600, false, true}, kCoprocessor},
      {"DOS 1 before too little memory", {1, 0, 600, false, true}, kDos},
      {"too little memory before the coprocessor", {5, 0, 600, false, true}, kMemory},
  };
  for (const Case& c : cases) EXPECT_EQ(startUpRefusal(c.facts), c.refusal) << c.what;
}

}  // namespace
}  // namespace intro
