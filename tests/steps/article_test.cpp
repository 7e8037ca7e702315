/*
 * Checks the loading of R2.ASC into numbered slots and the file services beneath it, on file
 * systems held in memory. The load helpers run loadArticle in a fresh TestWorld and return the
 * slots along with the error, if any, so a test can see both what failed and what had been stored
 * by then. An expected error pairs a number with a position, because the same fault counts
 * differently at the open, the read and the store. The last tests generate their file while it is
 * read, to show that memory use stays bounded however long the input is.
 */
#include "steps/article.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "steps/article_file.h"
#include "support/fakes.h"

namespace intro {
namespace {

// Holds both results because a failed load still leaves the lines stored before the failure.
struct Loaded {
  ArticleLines lines{};
  std::optional<RunError> error;
};

// loadArticle fills out.lines by reference, so the lines survive when fatalError catches the
// failure and returns it as a value. No error means the load ran to its end.
Loaded load(FileSystem& files) {
  testing::TestWorld w;
  Loaded out;
  out.error = testing::fatalError([&] { loadArticle(w.rt, files, out.lines); });
  return out;
}

// `largestRead` 0 serves the file in reads as large as asked for.
Loaded loadBytes(std::string bytes, std::size_t largestRead = 0) {
  testing::MemoryFileSystem files;
  files.add("R2.ASC", std::move(bytes));
  files.files["R2.ASC"].largestRead = largestRead;
  return load(files);
}

ArticleLines slots(const std::vector<std::string>& lines) {
  ArticleLines out{};
  for (std::size_t i = 0; i < lines.size(); ++i) out[i + 1] = lines[i];
  return out;
}

std::string xs(std::size_t n) {
  return std::string(n, 'x');
}

std::vector<std::string> numbered(int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back("line " + std::to_string(i));
  return out;
}

std::string numberedLines(int n) {
  std::string out;
  for (const std::string& line : numbered(n)) out += line + "\r\n";
  return out;
}

// A CR ends a line, and the LFs after it are skipped. An LF on its own is data, and a CR right
// after such an LF is data too: "A\n\rB\r\n" is the single line "A\n\rB". A line is cut at 255
// bytes, so 255 bytes and CR LF give a full line and an empty one. After a cut the count starts
// afresh: the CR that follows 254 bytes and an LF no longer belongs to that line and ends an empty
// one.
TEST(LoadArticle, CutsLinesByTheLineEndRules) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"last line without line end", "A\r\nB", {"A", "B"}},
      {"empty line", "A\r\n\r\nB\r\n", {"A", "", "B"}},
      {"runs of LF after a CR", "A\r\n\n\nB", {"A", "B"}},
      {"LF alone", "A\nB\n", {"A\nB\n"}},
      {"CR alone", "A\rB\r", {"A", "B"}},
      {"CR after LF belongs to the line", "A\n\rB\r\n", {"A\n\rB"}},
      {"CR after two LF", "A\n\n\r\n", {"A\n\n\r\n"}},
      {"CR first", "\rA", {"", "A"}},
      {"only CR LF", "\r\n", {""}},
      {"0x1A ends the text",
       "A\x1A"
       "B\r\n",
       {"A"}},
      {"0x1A after the last line end", "A\r\n\x1A", {"A"}},
      {"0x1A first",
       "\x1A"
       "A\r\n",
       {}},
      {"empty file", "", {}},
      {"tabs and control bytes stay", "A\tB\x01\x07\x0C\xFF\r\n", {"A\tB\x01\x07\x0C\xFF"}},
      {"254 bytes", xs(254) + "\r\n", {xs(254)}},
      {"255 bytes: the CR starts a line", xs(255) + "\r\n", {xs(255), ""}},
      {"256 bytes: the rest is a line", xs(256) + "\r\nB", {xs(255), "x", "B"}},
      {"600 bytes without line end", xs(600), {xs(255), xs(255), xs(90)}},
      {"cut right after an LF", xs(254) + "\n\rB\r\n", {xs(254) + "\n", "", "B"}},
      {"20 lines then LF and 0x1A", numberedLines(20) + "\n\n\x1A\r\n", numbered(20)},
  };
  // However the file system hands the bytes out, the lines are the same.
  for (const Case& c : cases) {
    // Reads of 1 and 3 bytes put a CR and its LF into different reads, and 254 ends one just short
    // of the cut at 255. Zero sets no limit.
    for (const std::size_t largestRead : {0, 1, 3, 254}) {
      const Loaded got = loadBytes(c.bytes, largestRead);
      EXPECT_FALSE(got.error) << c.what << " in reads of " << largestRead;
      EXPECT_EQ(got.lines, slots(c.lines)) << c.what << " in reads of " << largestRead;
    }
  }
}

// Each extra makes a twenty-first line, even the bare CR LF, which makes an empty one. It is read
// without trouble and refused only when stored, so the error has the store's position and slot 20
// keeps its line.
TEST(LoadArticle, ATwentyFirstLineFailsAtTheStoreAfterItWasRead) {
  for (const std::string extra : {"\r\n", "more\r\n", "x"}) {
    const Loaded got = loadBytes(numberedLines(20) + extra);
    EXPECT_EQ(got.error, (RunError{err::kSubscriptOutOfRange, pos::kArticleStore})) << extra;
    EXPECT_EQ(got.lines[20], "line 20");
    EXPECT_EQ(got.lines[0], "");
  }
  // Exactly twenty lines is the most that loads without an error.
  EXPECT_FALSE(loadBytes(numberedLines(20)).error);
  ArticleLines lines{};
  EXPECT_THROW(storeLine(lines, -1, "x"), ServiceFailure);
  EXPECT_THROW(storeLine(lines, 21, "x"), ServiceFailure);
}

// The number comes from the kind of failure, the position from the step that met it. In the file
// "A\r\nBCDEFG\r\n" a fault after 0 bytes belongs to the open, which already fills the first
// buffer; after 3 bytes, with the first line complete, or after 5, inside the second, it belongs
// to the read.
TEST(LoadArticle, FailuresMapToErrorNumbersAtTheirStep) {
  struct Case {
    const char* what;
    IoFailure open, read;
    std::size_t failAfter;
    RunError error;
  };
  const std::size_t never = SIZE_MAX;
  const Case cases[] = {
      {"access refused", IoFailure::os(5), {}, never, {75, pos::kArticleOpen}},
      {"too many open files", IoFailure::os(4), {}, never, {67, pos::kArticleOpen}},
      {"path not found", IoFailure::os(3), {}, never, {76, pos::kArticleOpen}},
      {"sharing violation", IoFailure::os(32), {}, never, {51, pos::kArticleOpen}},
      {"drive not ready at open", IoFailure::critical(2), {}, never, {71, pos::kArticleOpen}},
      {"no memory for the buffer", IoFailure::noMemory(), {}, never, {14, pos::kArticleOpen}},
      {"read fault in the first buffer", {}, IoFailure::critical(11), 0, {72, pos::kArticleOpen}},
      {"read fault after a line", {}, IoFailure::critical(11), 3, {72, pos::kArticleRead}},
      {"general failure mid-line", {}, IoFailure::critical(12), 5, {57, pos::kArticleRead}},
      {"write protect code", {}, IoFailure::critical(0), 3, {70, pos::kArticleRead}},
      {"unknown command", {}, IoFailure::critical(3), 3, {51, pos::kArticleRead}},
  };
  for (const Case& c : cases) {
    testing::MemoryFileSystem files;
    files.add("R2.ASC", "A\r\nBCDEFG\r\n");
    files.files["R2.ASC"].openFailure = c.open;
    files.files["R2.ASC"].readFailure = c.read;
    files.files["R2.ASC"].failAfter = c.failAfter;
    EXPECT_EQ(load(files).error, c.error) << c.what;
  }
  // With no file added at all, the open itself must report file not found.
  testing::MemoryFileSystem none;
  EXPECT_EQ(load(none).error, (RunError{err::kFileNotFound, pos::kArticleOpen}));
  // A line cut at 255 bytes ends exactly where the buffer does: the fault belongs to the
  // read of that line, not to the end test after it.
  testing::MemoryFileSystem cut;
  cut.add("R2.ASC", xs(300));
  cut.files["R2.ASC"].readFailure = IoFailure::critical(2);
  cut.files["R2.ASC"].failAfter = 255;
  EXPECT_EQ(load(cut).error, (RunError{71, pos::kArticleRead}));
}

// Numbers 0 and 256 are refused, and so is a number not open yet. The steps build on each other:
// the file has one line, so after one readLine the end is reached and a second read must fail, not
// return an empty line.
TEST(FileServices, FileNumberRulesAndReadingPastTheEnd) {
  testing::MemoryFileSystem files;
  files.add("F", "A\r\n");
  FileServices io(files);
  EXPECT_EQ(testing::serviceError([&] { io.atEnd(1); }), err::kBadFileNumber);
  EXPECT_EQ(testing::serviceError([&] { io.readLine(1); }), err::kBadFileNumber);
  EXPECT_EQ(testing::serviceError([&] { io.openInput("F", 0); }), err::kBadFileNumber);
  EXPECT_EQ(testing::serviceError([&] { io.openInput("F", 256); }), err::kBadFileNumber);
  io.openInput("F", 1);
  const int opens = files.opens;
  EXPECT_EQ(testing::serviceError([&] { io.openInput("F", 1); }), err::kFileAlreadyOpen);
  EXPECT_EQ(files.opens, opens);  // refused before the platform is asked
  EXPECT_FALSE(io.atEnd(1));
  EXPECT_EQ(io.readLine(1), "A");
  EXPECT_TRUE(io.atEnd(1));
  EXPECT_EQ(testing::serviceError([&] { io.readLine(1); }), err::kInputPastEnd);
  // The same file may be open under a second number while 1 is still in use; closeAllFiles then
  // releases both.
  io.openInput("F", 2);
  io.closeAllFiles();
  EXPECT_EQ(testing::serviceError([&] { io.atEnd(2); }), err::kBadFileNumber);
  io.openInput("F", 1);  // the number is free again
}

// A file made up as it is read: `head`, then `count` copies of `filler` (endless when
// count is 0), then `tail`. It records how much was asked for and handed out.
class GeneratedFile final : public FileSystem, public InputFile {
 public:
  GeneratedFile(std::string head, char filler, std::uint64_t count, std::string tail)
      : head_(std::move(head)), filler_(filler), count_(count), tail_(std::move(tail)) {}
  // OpenResult owns the InputFile it carries, while the GeneratedFile is a local variable of the
  // test. A small Forwarder is handed over instead, so that deleting it leaves this object and its
  // counters alone. The name is ignored.
  OpenResult openForReading(std::string_view) override {
    return {std::unique_ptr<InputFile>(new Forwarder(*this)), {}};
  }
  // served is also the read position, so a second open would carry on and not start again. A read
  // comes back short only when the tail is used up, and with a count of 0 that never happens.
  ReadResult read(std::span<std::uint8_t> into) override {
    largestRequest = std::max(largestRequest, into.size());
    std::size_t n = 0;
    while (n < into.size()) {
      const std::uint64_t i = served;
      if (i < head_.size()) {
        into[n] = static_cast<std::uint8_t>(head_[i]);
      } else if (count_ == 0 || i < head_.size() + count_) {
        into[n] = static_cast<std::uint8_t>(filler_);
      } else if (i < head_.size() + count_ + tail_.size()) {
        // With head "A\r" and 8388608 fillers, position 8388610 is the first byte of the tail.
        into[n] = static_cast<std::uint8_t>(tail_[i - head_.size() - count_]);
      } else {
        break;
      }
      ++n;
      ++served;
    }
    return {n, {}};
  }
  std::uint64_t served = 0;
  // Updated on each read, even one that delivers nothing, so it shows the largest buffer the
  // reader ever offered.
  std::size_t largestRequest = 0;

 private:
  struct Forwarder final : InputFile {
    explicit Forwarder(GeneratedFile& f) : file(f) {}
    ReadResult read(std::span<std::uint8_t> into) override { return file.read(into); }
    // A reference, so the GeneratedFile must outlive each file opened from it.
    GeneratedFile& file;
  };
  std::string head_;
  char filler_;
  std::uint64_t count_;
  std::string tail_;
};

// A line without an end is cut into pieces of 255: twenty are stored and the twenty-first fails at
// the store. That takes 21 * 255 = 5355 bytes, and the reader may have fetched at most one buffer
// beyond them.
TEST(LoadArticle, AnEndlessLineCostsTwentyOneSlotsAndOneSmallBuffer) {
  GeneratedFile endless("", 'y', 0, "");
  const Loaded got = load(endless);
  EXPECT_EQ(got.error, (RunError{err::kSubscriptOutOfRange, pos::kArticleStore}));
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(got.lines[k], std::string(255, 'y')) << k;
  EXPECT_LE(endless.largestRequest, 4096u);
  EXPECT_LE(endless.served, 21u * 255u + endless.largestRequest);
}

// The LFs after the CR all belong to one line end, so eight megabytes of them must leave no trace
// in the lines. The exact total, 2 + 8388608 + 3, shows that the whole file was read, and the
// limit on the request shows that it passed through a small buffer.
TEST(LoadArticle, ManyMegabytesOfLineFeedsAreSkippedThroughTheBuffer) {
  GeneratedFile feeds("A\r", '\n', 8u << 20, "B\r\n");
  const Loaded got = load(feeds);
  EXPECT_FALSE(got.error);
  EXPECT_EQ(got.lines, slots({"A", "B"}));
  EXPECT_EQ(feeds.served, 2u + (8u << 20) + 3u);
  EXPECT_LE(feeds.largestRequest, 4096u);
}

}  // namespace
}  // namespace intro
