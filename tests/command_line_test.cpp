/*
 * Feeds parseCommandLine one long line that must be taken and a list of short ones that must be
 * refused, where a refusal is a non-empty error text.
 */
#include "host/command_line.h"

#include <gtest/gtest.h>

namespace intro {
namespace {

TEST(CommandLine, OptionsAndRefusals) {
  // Values come both ways, after = and as the next word.
  const auto ok = parseCommandLine({"-C", "disk", "--display=cga", "--instant", "--headless",
                                    "--screenshot", "a.bin", "--no-handover", "--colors", "256",
                                    "--font=f.psf.gz", "--record", "run.cast"});
  ASSERT_EQ(ok.error, "");
  EXPECT_EQ(ok.options.directory, "disk");
  EXPECT_EQ(ok.options.display, DisplayKind::cga);
  EXPECT_EQ(ok.options.colors, ColorDepth::xterm256);
  EXPECT_TRUE(ok.options.instant && ok.options.headless && ok.options.noHandover);
  EXPECT_EQ(ok.options.screenshot, "a.bin");
  EXPECT_EQ(ok.options.font, "f.psf.gz");
  EXPECT_EQ(ok.options.record, "run.cast");

  const std::vector<std::vector<std::string>> bad = {
      {"--display", "tandy"}, {"--display"}, {"--frobnicate"},  {"file"},     {"--instant=1"},
      {"--colors", "8"},      {"-C"},        {"--screenshot="}, {"--record"}, {"--font="}};
  // Refused are a missing or empty value, an unknown value or option, a value for a flag, and a
  // bare word.
  for (const auto& args : bad) {
    EXPECT_NE(parseCommandLine(args).error, "") << args[0];
  }
}

}  // namespace
}  // namespace intro
