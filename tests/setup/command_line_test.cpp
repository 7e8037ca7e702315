/*
 * Checks the command line parser from arguments to Options, the wording of its refusals, and the
 * usage and help texts. parseCommandLine gives a Result that holds either the options or a failure
 * whose text names the argument at fault. The last test ties the texts to the parser, so an option
 * listed there has to be accepted, shown in the usage and explained in the help.
 */
#include "setup/command_line.h"

#include <gtest/gtest.h>

namespace intro {
namespace {

TEST(CommandLine, OptionsAndRefusals) {
  // Mixes values given after "=" with values given as the next argument, and both forms have to
  // end up in the same fields.
  const auto ok = parseCommandLine({"-C", "disk", "--display=cga", "--instant", "--headless",
                                    "--screenshot", "a.bin", "--no-handover", "--colors", "256",
                                    "--font=f.psf.gz", "--record", "run.cast"});
  ASSERT_TRUE(ok) << ok.failure().what;
  EXPECT_EQ(ok->directory, "disk");
  EXPECT_EQ(ok->display, DisplayKind::cga);
  EXPECT_EQ(ok->colors, ColorDepth::xterm256);
  EXPECT_TRUE(ok->instant && ok->headless && ok->noHandover);
  EXPECT_EQ(ok->screenshots, std::vector<std::string>{"a.bin"});
  EXPECT_EQ(ok->font, "f.psf.gz");
  EXPECT_EQ(ok->record, "run.cast");

  const std::vector<std::vector<std::string>> bad = {
      {"--display", "tandy"}, {"--display"}, {"--frobnicate"},  {"file"},     {"--instant=1"},
      {"--colors", "8"},      {"-C"},        {"--screenshot="}, {"--record"}, {"--font="}};
  // Only the refusal counts here; the wording is checked in the next test.
  for (const auto& args : bad) {
    EXPECT_FALSE(parseCommandLine(args)) << args[0];
  }
}

TEST(CommandLine, EachRefusalNamesTheArgumentAtFault) {
  // Arguments are read from left to right and the first fault is reported: --bogus is named, not
  // the --display without a value after it. An empty value is refused whether it follows "=" or
  // stands alone, and "--" ends the options without making a plain argument acceptable.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--display", "tandy"}, "unknown display kind 'tandy'"},
      {{"--display"}, "option --display needs a value"},
      {{"-C"}, "option -C needs a value"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--frobnicate=1"}, "unknown option --frobnicate"},
      {{"file"}, "unexpected argument 'file'"},
      {{"--instant=1"}, "option --instant takes no value"},
      {{"--colors", "8"}, "unknown colour depth '8'"},
      {{"--screenshot="}, "--screenshot needs a file name"},
      {{"--record", ""}, "--record needs a file name"},
      {{"--font="}, "--font needs a file name"},
      {{"--headless", "--bogus", "--display"}, "unknown option --bogus"},
      {{"-Xdisk"}, "unknown option -X"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "file"}, "unexpected argument 'file'"},
      {{"-hx"}, "option -h takes no value"},
  };
  for (const auto& [args, error] : cases) {
    // A copy is kept because both the outcome and the failure text are read from it.
    const Result<Options> parsed = parseCommandLine(args);
    ASSERT_FALSE(parsed) << error;
    EXPECT_EQ(parsed.failure().what, error);
  }
}

TEST(CommandLine, TakesTheFormsGetoptTakes) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> directory;
    std::vector<std::string> screenshots;
  };
  // -C takes whatever follows as its value, even "-disk", attached or not. A long option is split
  // at its first "=", so "a=b.txt" stays whole, and repeated --screenshot values are kept in the
  // order given.
  const Case cases[] = {
      {{"-C", "disk"}, "disk", {}},
      {{"-Cdisk"}, "disk", {}},
      {{"-C", "-disk"}, "-disk", {}},
      {{"-C-disk"}, "-disk", {}},
      {{"--screenshot=a.png"}, std::nullopt, {"a.png"}},
      {{"--screenshot", "a.png"}, std::nullopt, {"a.png"}},
      {{"--screenshot=a=b.txt"}, std::nullopt, {"a=b.txt"}},
      {{"--screenshot", "-"}, std::nullopt, {"-"}},
      {{"--screenshot", "a.png", "--screenshot=b.txt", "--screenshot", "-"},
       std::nullopt,
       {"a.png", "b.txt", "-"}},
      {{"-Cdisk", "--"}, "disk", {}},
  };
  for (const Case& c : cases) {
    const Result<Options> parsed = parseCommandLine(c.args);
    ASSERT_TRUE(parsed) << c.args[0] << ": " << parsed.failure().what;
    // A case without -C expects nullopt, which differs from an empty directory name.
    EXPECT_EQ(parsed->directory, c.directory) << c.args[0];
    EXPECT_EQ(parsed->screenshots, c.screenshots) << c.args[0];
  }
}

TEST(CommandLine, UsageAndHelpNameEveryOptionTheParserTakes) {
  const std::string usage = usageText();
  const std::string help = helpText();
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(help.rfind(usage, 0), 0u) << "the help begins with the usage";
  // Walks the lines by their newlines and allows 80 characters each, not counting the newline
  // itself.
  for (std::size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos;
       start = end + 1) {
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
  }
  const std::pair<const char*, bool> options[] = {
      {"-C", true},          {"--display", true},  {"--colors", true},
      {"--headless", false}, {"--instant", false}, {"--screenshot", true},
      {"--font", true},      {"--record", true},   {"--no-handover", false},
      {"--help", false},     {"--version", false}, {"-h", false},
  };
  for (const auto& [name, takesValue] : options) {
    std::vector<std::string> args = {name};
    // "16" is a valid colour depth and also serves as a file or directory name, so only --display
    // needs a value of its own.
    if (takesValue) args.push_back(std::string(name) == "--display" ? "cga" : "16");
    EXPECT_TRUE(parseCommandLine(args)) << name;
    if (std::string(name) == "-h") continue;  // accepted, never shown
    // The bracket before the name means that the usage has to show the option as optional.
    EXPECT_NE(usage.find(std::string("[") + name), std::string::npos) << name;
    // The search starts behind the usage text; since the help begins with it, a search from 0
    // would find the name there even if the list left it out.
    EXPECT_NE(help.find(name, usage.size()), std::string::npos) << name << " in the list";
  }
  // The newline at the end makes this the complete list of kinds, so a kind added to the usage has
  // to be added here too.
  EXPECT_NE(usage.find("KIND: vga, mcga, ega, ega-mono, cga, hercules, mda\n"), std::string::npos);
}

}  // namespace
}  // namespace intro
