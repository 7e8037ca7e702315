/*
 * Tests the module tool's three pure parts: reading the arguments, building a header and judging a
 * finished file. Arguments are checked by the exact wording of their errors, since that text is
 * what the user sees. The pack and inspect tests call the functions directly with sizes and bytes,
 * so no file is read or written.
 */
#include "tools/module_tool.h"

#include <gtest/gtest.h>

#include "support/module_fixtures.h"

namespace intro::tool {
namespace {

TEST(ModuleToolArguments, AcceptsTheDocumentedFormsAndNamesWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  };
  // The second case is parsed again below by its index to check its values, so new cases must not
  // go in front of it.
  const Case cases[] = {
      {{"pack", "--code", "c", "-o", "M"}, ""},
      {{"pack", "--code", "c", "--data", "d", "--text", "t", "--memory", "640", "--coprocessor",
        "--signature", "0x0465", "-o", "M"},
       ""},
      {{"inspect", "M"}, ""},
      {{"--help"}, ""},
      {{"pack", "--help"}, ""},
      {{}, "no command given"},
      {{"unpack"}, "unknown command 'unpack'"},
      {{"pack", "-o", "M"}, "pack needs --code FILE"},
      {{"pack", "--code", "c"}, "pack needs -o FILE"},
      {{"pack", "--code"}, "option --code needs a value"},
      {{"pack", "--code", "c", "-o", "M", "--memory", "-1"},
       "--memory needs a number of KiB from 0 to 4294967295"},
      {{"pack", "--code", "c", "-o", "M", "--signature", "65536"},
       "--signature needs a number from 0 to 65535 (0x0464 is ours)"},
      {{"pack", "--code", "c", "-o", "M", "--fast"}, "unknown option '--fast' for pack"},
      {{"inspect"}, "inspect needs exactly one module file"},
      {{"--version"}, ""},
      {{"--version", "x"}, "--version takes no arguments"},
      {{"pack", "--code=c", "-oM"}, ""},
      {{"pack", "--code=c", "--output=M", "--memory=64", "--signature=0x0464"}, ""},
      {{"pack", "--code=c", "-o", "M", "--coprocessor=1"}, "option --coprocessor takes no value"},
      {{"pack", "--code=", "-oM"}, "pack needs --code FILE"},
  };
  for (const Case& c : cases) {
    const Result<Command> parsed = parseArguments(c.args);
    // An accepted command counts as the empty string, so one comparison covers both outcomes and a
    // failure shows the wrong message itself.
    EXPECT_EQ(parsed ? "" : parsed.failure().what, c.error)
        << (c.args.empty() ? "(none)" : c.args[0]);
  }
  const Result<Command> full = parseArguments(cases[1].args);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->kind, Command::Kind::pack);
  EXPECT_EQ(full->pack.memoryKiB, 640u);
  EXPECT_EQ(full->pack.signature, 0x0465);
  EXPECT_TRUE(full->pack.coprocessor);
  EXPECT_EQ(full->pack.text, "t");
  // Values joined to their option, by an equals sign or directly after -o, have to fill the same
  // fields as separate ones.
  const Result<Command> joined =
      parseArguments({"pack", "--code=c.sh", "-oMAIN.TBC", "--memory=64"});
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->pack.code, "c.sh");
  EXPECT_EQ(joined->pack.output, "MAIN.TBC");
  EXPECT_EQ(joined->pack.memoryKiB, 64u);
  EXPECT_EQ(parseArguments({"--version"})->kind, Command::Kind::version);
}

TEST(ModuleToolPack, DefaultsTheMemoryToWhatThePartsOccupy) {
  PackRequest request;
  // 1000 + 24 bytes are exactly 1 KiB; the one byte more in the next case must round up to 2.
  EXPECT_EQ(packHeader(request, 1000, 24, 0).memoryKiB, 1u);
  EXPECT_EQ(packHeader(request, 1000, 24, 1).memoryKiB, 2u);
  // A memory size given in the request wins over the computed one, which would be 1 KiB for these
  // 6 bytes.
  request.memoryKiB = 7;
  request.coprocessor = true;
  const ModuleHeader h = packHeader(request, 1, 2, 3);
  EXPECT_EQ(h.memoryKiB, 7u);
  EXPECT_TRUE(h.needsCoprocessor());
  EXPECT_EQ(h.blockSignature, kBlockSignature);
  // The three parts come to 1 + 2 + 3 = 6 bytes, which leaves 128 for the header.
  EXPECT_EQ(h.fileSize(), 134u);
}

TEST(ModuleToolInspect, GivesTheFirstRefusalWithItsNumber) {
  const testing::ModuleParts parts;
  const std::string fit = testing::moduleFile(testing::headerFor(parts), parts);
  // 640 KiB is enough for the sample module, so the refusals below come from the file or the
  // startable flag and not from the machine.
  const ModuleHost pc{640 * 1024, true};
  const auto inspect = [&](const std::string& file, bool startable) {
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    return inspectModule(bytes, pc, startable);
  };
  EXPECT_EQ(inspect(fit, true).fault, ModuleFault::none);
  EXPECT_NE(inspect(fit, true).report.find("result: fit to start"), std::string::npos);
  // The text is the last part of the file, so losing the final byte cuts the text and leaves code
  // and data whole.
  const Inspection cut = inspect(fit.substr(0, fit.size() - 1), true);
  EXPECT_EQ(cut.fault, ModuleFault::truncatedText);
  EXPECT_NE(cut.report.find("refused with error 206"), std::string::npos);
  // The file is complete here and only the caller's flag is false, so the code is the one thing
  // left to refuse.
  EXPECT_EQ(inspect(fit, false).fault, ModuleFault::codeNotStartable);
  // 20 bytes cannot hold the header, so this is refused before any field is looked at.
  EXPECT_EQ(inspect(fit.substr(0, 20), true).fault, ModuleFault::shortHeader);
}

}  // namespace
}  // namespace intro::tool
