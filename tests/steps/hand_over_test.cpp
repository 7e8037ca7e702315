/*
 * Drives chainToMain from the module's name to the start of its code, using fake files, a fake
 * display and a fake starter. On the way the file is opened, its header checked, its code, data
 * and text constants read, the file closed, a final frame shown and the starter given the code and
 * a hand-over image. The tests make each stage fail in turn and check the error number together
 * with the position of the stage, and that an unfit module is never started. The name rule and the
 * field table of the block have tests of their own.
 */
#include "steps/hand_over.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <new>
#include <string>

#include "steps/hand_over_image.h"
#include "support/fakes.h"
#include "support/module_fixtures.h"

namespace intro {
namespace {

const HandOverBlock kVgaBlock{640, 480, 12.0f, 2, 1, 67, 0.0f};

using testing::TestWorld;

// The error that ended the hand-over, or {0, 0} when it reached the start.
RunError chain(TestWorld& w, std::string_view name = "MAIN.TBC") {
  // Only the error is returned; what was started, shown or left open is read from the world
  // afterwards. A hand-over that comes back without a fatal error yields RunError{}, so success is
  // tested by comparing with that.
  return testing::fatalError([&] { chainToMain(w.rt, w.files, w.starter, kVgaBlock, name); })
      .value_or(RunError{});
}

TEST(ModuleFileName, AppendsTheExtensionOnlyWithoutADotInTheLastFourCharacters) {
  struct Case {
    std::string name;
    std::string file;
  };
  const std::string long255(255, 'A');
  // The name is first cut to 255 characters, and then a dot is looked for in the last four, after
  // the last backslash. With 254 letters and ".TBC" the cut leaves the dot as the last character,
  // so nothing is added. With 255 letters and ".TBC" the cut removes the dot as well, and the
  // extension is appended anew. In "A.\B" the dot is among the last four but belongs to the
  // directory, so it does not count.
  const Case cases[] = {
      {"MAIN.TBC", "MAIN.TBC"},
      {"MAIN", "MAIN.TBC"},
      {"MAIN.", "MAIN."},
      {"A.B", "A.B"},
      {"A.BC", "A.BC"},
      {"X.TBCD", "X.TBCD.TBC"},
      {"MAIN.TBCX", "MAIN.TBCX.TBC"},
      {"", ".TBC"},
      {".", "."},
      {"D.IR\\MAIN", "D.IR\\MAIN.TBC"},
      {"A.\\B", "A.\\B.TBC"},
      {"SUB\\M.X", "SUB\\M.X"},
      {long255, long255 + ".TBC"},
      {long255 + ".TBC", long255 + ".TBC"},
      {std::string(254, 'A') + ".TBC", std::string(254, 'A') + "."},
      {std::string(253, 'A') + ".TBC", std::string(253, 'A') + ".T"},
  };
  for (const Case& c : cases) EXPECT_EQ(moduleFileName(c.name), c.file) << c.name;
}

TEST(ChainToMain, RefusesUnfitModulesWithTheFileClosedAndNothingStarted) {
  using HeaderChange = std::function<void(ModuleHeader&)>;
  using FileChange = std::function<void(const ModuleHeader&, std::string&)>;
  const HeaderChange sameHeader = [](ModuleHeader&) {};
  const FileChange sameFile = [](const ModuleHeader&, std::string&) {};
  struct Case {
    const char* name;
    HeaderChange header;
    FileChange file;
    RunError error;
  };
  // The position tells how far the hand-over got. Header faults, a file shorter than 128 bytes
  // included, are found before any code is read; a file cut in the code or data gives 5, one cut
  // in the text constants 206. The sizes 0x80000000 + 0x80000000 add up to 0 in 32 bits, so the
  // case with 4 GiB of data and text fails here if the sum is not kept in a wider type.
  const Case cases[] = {
      {"shorter than the header",
       sameHeader,
       [](const ModuleHeader&, std::string& f) { f.resize(127); },
       {206, pos::kModuleHeader}},
      {"empty",
       sameHeader,
       [](const ModuleHeader&, std::string& f) { f.clear(); },
       {206, pos::kModuleHeader}},
      {"magic",
       [](ModuleHeader& h) {
         h.magic = {'M', 'Z'};
       },
       sameFile,
       {206, pos::kModuleHeader}},
      {"version",
       [](ModuleHeader& h) { h.formatVersion = 2; },
       sameFile,
       {206, pos::kModuleHeader}},
      {"revision",
       [](ModuleHeader& h) { h.runtimeRevisionPart2 = 0; },
       sameFile,
       {205, pos::kModuleHeader}},
      {"signature",
       [](ModuleHeader& h) { h.blockSignature = 0x0463; },
       sameFile,
       {203, pos::kModuleHeader}},
      {"memory", [](ModuleHeader& h) { h.memoryKiB = 641; }, sameFile, {258, pos::kModuleHeader}},
      {"ends within the code",
       sameHeader,
       [](const ModuleHeader&, std::string& f) { f.resize(128 + 3); },
       {5, pos::kModuleCode}},
      {"announces 4 GiB of code",
       [](ModuleHeader& h) { h.codeSize = 0xFFFFFFFF; },
       sameFile,
       {5, pos::kModuleCode}},
      {"announces 4 GiB of data and text constants",
       [](ModuleHeader& h) { h.dataSize = h.textSize = 0x80000000; },
       sameFile,
       {5, pos::kModuleData}},
      {"ends within the data",
       sameHeader,
       [](const ModuleHeader& h, std::string& f) { f.resize(128 + h.codeSize + 1); },
       {5, pos::kModuleData}},
      {"ends within the text constants",
       sameHeader,
       [](const ModuleHeader&, std::string& f) { f.pop_back(); },
       {206, pos::kModuleText}},
  };
  for (const Case& c : cases) {
    TestWorld w;
    const testing::ModuleParts parts;
    ModuleHeader h = testing::headerFor(parts);
    // The header is changed before the file is built from it, the bytes afterwards; a case can
    // thus spoil either one and leave the other consistent.
    c.header(h);
    std::string file = testing::moduleFile(h, parts);
    c.file(h, file);
    w.files.add("MAIN.TBC", file);
    EXPECT_EQ(chain(w), c.error) << c.name;
    EXPECT_FALSE(w.starter.started) << c.name;
    // An error must not leave the module file open, wherever in the reading it struck.
    EXPECT_EQ(w.files.openNow, 0) << c.name;
  }
}

TEST(ChainToMain, OpenFailuresBecomeTheirErrorNumbers) {
  struct Case {
    IoFailure failure;
    ErrorNumber error;
  };
  const Case cases[] = {{IoFailure::os(2), 53},       {IoFailure::os(3), 76},
                        {IoFailure::os(4), 67},       {IoFailure::os(5), 75},
                        {IoFailure::critical(2), 71}, {IoFailure::noMemory(), 7}};
  for (const Case& c : cases) {
    TestWorld w;
    w.files.add("MAIN.TBC", testing::moduleFile(testing::headerFor({}), {}));
    // The file exists and is fit, so the error can come only from the failure set here and not
    // from a missing name.
    w.files.files["MAIN.TBC"].openFailure = c.failure;
    EXPECT_EQ(chain(w), (RunError{c.error, pos::kModuleOpen})) << c.error;
  }
  TestWorld missing;
  EXPECT_EQ(chain(missing), (RunError{53, pos::kModuleOpen}));
  EXPECT_EQ(missing.files.opens, 1);  // no other name or place is tried
}

TEST(ChainToMain, ADiskFaultWhileReadingEndsTheProgram) {
  TestWorld w;
  w.files.add("MAIN.TBC", testing::moduleFile(testing::headerFor({}), {}));
  // 128 bytes of header and 2 of code are delivered before the fault, which places it at
  // kModuleCode. It must be reported as the disk's error 72, not as the 5 of a file that ends too
  // early.
  w.files.files["MAIN.TBC"].failAfter = 130;
  w.files.files["MAIN.TBC"].readFailure = IoFailure::critical(11);
  EXPECT_EQ(chain(w), (RunError{72, pos::kModuleCode}));
  EXPECT_EQ(w.files.openNow, 0);
}

TEST(ChainToMain, OpensTheNameWithItsExtension) {
  TestWorld w;
  w.files.add("NEXT.TBC", testing::moduleFile(testing::headerFor({}), {}));
  EXPECT_EQ(chain(w, "NEXT"), RunError{});
  EXPECT_TRUE(w.starter.started);
}

TEST(ChainToMain, AnArmedTrapCatchesTheOpenButNoLaterFailure) {
  TestWorld missing;
  // With a trap armed, a failing open leaves as TrappedError, not as a fatal error, which is why
  // chain() is not used here.
  missing.rt.trap.armErrorTrap(TrapHandler::probeCountDown);
  EXPECT_THROW(chainToMain(missing.rt, missing.files, missing.starter, kVgaBlock, "MAIN.TBC"),
               TrappedError);

  TestWorld unfit;
  ModuleHeader h = testing::headerFor({});
  h.blockSignature = 0;
  unfit.files.add("MAIN.TBC", testing::moduleFile(h, {}));
  unfit.rt.trap.armErrorTrap(TrapHandler::probeCountDown);
  // The open succeeded, so the trap is gone by the time the header is checked: the bad signature
  // is fatal although a handler was armed before the call.
  EXPECT_EQ(chain(unfit), (RunError{203, pos::kModuleHeader}));
  EXPECT_FALSE(unfit.rt.trap.handler().has_value());
}

TEST(ChainToMain, AHandlerStillActiveDoesNotStopAFitModule) {
  TestWorld w;
  w.files.add("MAIN.TBC", testing::moduleFile(testing::headerFor({}), {}));
  w.rt.trap.armErrorTrap(TrapHandler::probeCountDown);
  // Raises an error first, so that its handler is active and has not been resumed when the
  // hand-over begins.
  EXPECT_THROW(w.rt.trap.raiseError(5, 1), TrappedError);
  EXPECT_EQ(chain(w), RunError{});
  EXPECT_TRUE(w.starter.started);
}

TEST(ChainToMain, StartsWithCodeAndAnImageOfBlockDataTextScreenAndTerminal) {
  TestWorld w;
  // The first literal is split because a hex escape takes as many hex digits as follow: in
  // "\x7fELF" the E would become part of the number.
  const testing::ModuleParts parts{
      "\x7f"
      "ELF-code",
      "the data", "the text constants"};
  // Bytes after the text constants are allowed and must not reach the image; the comparison with
  // parts.text below would show them.
  w.files.add("MAIN.TBC", testing::moduleFile(testing::headerFor(parts), parts) + "trailer");
  w.rt.screen.setScreenMode(0, 0, 0);
  w.rt.screen.setColors(15, 1);
  w.rt.screen.locate(15, 29);
  w.rt.screen.printText("illegaal");
  w.rt.screen.endLine();
  // Starts at -1, a count that cannot occur, so that a callback that never ran is not mistaken for
  // a closed file.
  int openAtStart = -1;
  std::size_t framesAtStart = 0;
  // Records the state at the moment of the start, because looking afterwards could not show the
  // order: the file has to be closed and the final frame shown before the code takes over.
  w.starter.onStart = [&] {
    openAtStart = w.files.openNow;
    framesAtStart = w.display.frames.size();
  };

  ASSERT_EQ(chain(w), RunError{});
  ASSERT_TRUE(w.starter.started);
  EXPECT_EQ(openAtStart, 0);
  ASSERT_EQ(framesAtStart, 1u);
  EXPECT_EQ(w.display.frames[0].kind, FrameKind::final);
  const auto& started = *w.starter.started;
  EXPECT_EQ(std::string(started.code.begin(), started.code.end()), parts.code);

  const ImageParse parsed = parseHandOverImage(started.image);
  ASSERT_TRUE(parsed.image) << parsed.problem;
  const HandOverImage& image = *parsed.image;
  EXPECT_EQ(image.block, kVgaBlock);
  EXPECT_EQ(std::string(image.data.begin(), image.data.end()), parts.data);
  EXPECT_EQ(std::string(image.text.begin(), image.text.end()), parts.text);
  EXPECT_EQ(image.screen, w.rt.screen.state());
  EXPECT_EQ(image.screen.currentAttribute, 0x1F);
  EXPECT_EQ(image.screen.cursor, (Position{16, 1}));
  EXPECT_EQ(image.terminal, w.starter.handBack);
  const auto block = kVgaBlock.serialize();
  // The block is also compared as raw bytes at the front of the image, where a module can read it
  // without knowing the rest of the layout.
  EXPECT_TRUE(std::equal(block.begin(), block.end(), started.image.begin()));
}

// The table the web page shows the block with: each field is read where serialize()
// writes it, the fields in order and filling the 18 bytes without a gap.
TEST(HandOverFields, EachIsReadWhereTheBlockHoldsIt) {
  // Unlike kVgaBlock, startValue is not 0 here. Each field needs a value other than zero, or
  // reading it from the wrong, cleared bytes would give the right answer by chance.
  const HandOverBlock block{640, 480, 12.0f, 2, 1, 67, 0.5f};
  const auto bytes = block.serialize();
  const auto fields = handOverFields();
  ASSERT_EQ(fields.size(), 7u);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const bool isFloat = fields[i].name == "graphicsMode" || fields[i].name == "startValue";
    const std::size_t size = isFloat ? 4 : 2;
    // A field must end where the next begins, and the last at the block's end: five fields of 2
    // bytes and two of 4 make 18.
    const std::size_t end = i + 1 < fields.size() ? fields[i + 1].offset : kHandOverBlockSize;
    EXPECT_EQ(fields[i].offset + size, end) << fields[i].name;
    std::array<std::uint8_t, kHandOverBlockSize> only{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(fields[i].offset), size,
                only.begin() + static_cast<std::ptrdiff_t>(fields[i].offset));
    // The block with that field alone has the field's value there and zero elsewhere.
    const HandOverBlock alone = *HandOverBlock::parse(only);
    EXPECT_EQ(handOverFieldValue(alone, i), handOverFieldValue(block, i)) << fields[i].name;
    EXPECT_NE(handOverFieldValue(block, i), 0) << fields[i].name;
  }
  EXPECT_EQ(fields[0].offset, 0u);
  EXPECT_EQ(handOverFieldMeaning(block, 5), "always 67");
  EXPECT_EQ(handOverFieldMeaning(HandOverBlock{}, 0), "no graphics mode");
}

TEST(ChainToMain, ACodeThePlatformCannotStartIsReportedWithTheStartPosition) {
  TestWorld w;
  w.files.add("MAIN.TBC", testing::moduleFile(testing::headerFor({}), {}));
  // The module itself is fit, so the refusal comes from the starter and carries kModuleStart,
  // where a header fault with the same number 206 carries kModuleHeader.
  w.starter.refuseWith = err::kModuleNotFit;
  EXPECT_EQ(chain(w), (RunError{206, pos::kModuleStart}));
}

// A module file that is its header and then, for every later read, either no memory to
// read into (the platform ran out of room for the module) or as many zero bytes as asked.
class HeaderThenFileSystem final : public FileSystem {
 public:
  enum class After { outOfMemory, endlessZeros };
  HeaderThenFileSystem(std::string header, After after)
      : header_(std::move(header)), after_(after) {}
  OpenResult openForReading(std::string_view) override {
    // Each open gives a new File that begins with the header again. It refers to this object's
    // header_ and so must not outlive the file system.
    return {std::make_unique<File>(header_, after_), {}};
  }

 private:
  class File final : public InputFile {
   public:
    File(const std::string& header, After after) : header_(header), after_(after) {}
    ReadResult read(std::span<std::uint8_t> into) override {
      // The first read delivers the header and sets the flag; later ones follow after_. Reporting
      // a full read without writing lets a module of 4 GiB be simulated without storing it.
      if (sent_) {
        if (after_ == After::outOfMemory) throw std::bad_alloc();
        return {into.size(), {}};  // the bytes are never looked at
      }
      sent_ = true;
      // The whole header is copied at once, so the first read must offer room for at least its 128
      // bytes.
      std::copy(header_.begin(), header_.end(), into.begin());
      return {header_.size(), {}};
    }

   private:
    const std::string& header_;
    After after_;
    bool sent_ = false;
  };
  std::string header_;
  After after_;
};

TEST(ChainToMain, NoRoomToPlaceTheModuleIsError7) {
  TestWorld w;
  const auto header = testing::headerFor({}).serialize();
  HeaderThenFileSystem files(std::string(header.begin(), header.end()),
                             HeaderThenFileSystem::After::outOfMemory);
  try {
    chainToMain(w.rt, files, w.starter, kVgaBlock, "MAIN.TBC");
    FAIL();
  } catch (const FatalError& fatal) {
    // The read after the header is the one for the code, so the std::bad_alloc thrown there has to
    // arrive as error 7 at that step.
    EXPECT_EQ(fatal.error, (RunError{7, pos::kModuleCode}));
  }
}

TEST(ChainToMain, DataAndTextTooLargeForTheImageAreReadThroughThenRefusedWith7) {
  TestWorld w;
  // Empty code, so that the reading passes straight on to the data and text constants with their
  // huge sizes.
  ModuleHeader h = testing::headerFor({"", "", ""});
  h.dataSize = h.textSize = 0x80000000;
  const auto header = h.serialize();
  HeaderThenFileSystem files(std::string(header.begin(), header.end()),
                             HeaderThenFileSystem::After::endlessZeros);
  try {
    chainToMain(w.rt, files, w.starter, kVgaBlock, "MAIN.TBC");
    FAIL();
  } catch (const FatalError& fatal) {
    // The position is the start and not a read, because the bytes are delivered in full. Data and
    // text together are 2^32 bytes, one more than the image's 32-bit total can express even before
    // the other sections are added.
    EXPECT_EQ(fatal.error, (RunError{7, pos::kModuleStart}));
  }
  EXPECT_FALSE(w.starter.started);
}

}  // namespace
}  // namespace intro
