// The article file as a damaged diskette may hold it: any bytes at all, served by a file
// that hands them out in reads of any size and may fail part-way.
//
// Input: byte 0 is the most bytes one read returns (0: as many as asked for); byte 1,
// when not 0, makes the file fail after 8 * byte 1 bytes, with a read fault when byte 1
// is even and a general failure when it is odd; the rest is the file.
//
// Checked: the slots are exactly those of a plain reading of the line rules over the
// whole text, whatever the read sizes; a file of more than 20 lines fails with 9 at the
// store; a failing file fails with its mapped number at the open or a line read, after a
// prefix of the right lines; nothing else is ever raised; the file is closed afterwards.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "steps/article.h"
#include "support/fakes.h"

namespace intro {
namespace {

constexpr std::size_t kMaxSlots = 20;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kEndOfText = 0x1A;

// The line rules read straight off the whole text, with no buffer in between; at most
// one line beyond the 20 that fit, since the store of that one ends the loading.
std::vector<std::string> referenceLines(const std::string& text) {
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const auto endsText = [&](std::size_t i) { return i >= text.size() || at(i) == kEndOfText; };
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (!endsText(i) && lines.size() <= kMaxSlots) {
    std::string line;
    bool endedByCr = false;
    while (line.size() < 255 && !endsText(i)) {
      const std::uint8_t b = at(i++);
      if (b == kCr && (line.empty() || static_cast<std::uint8_t>(line.back()) != kLf)) {
        endedByCr = true;
        break;
      }
      line.push_back(static_cast<char>(b));
    }
    while (endedByCr && i < text.size() && at(i) == kLf) ++i;
    lines.push_back(line);
  }
  return lines;
}

struct Outcome {
  ArticleLines slots{};
  std::optional<RunError> error;
};

Outcome load(testing::TestWorld& world) {
  Outcome out;
  out.error = testing::fatalError([&] { loadArticle(world.rt, world.files, out.slots); });
  FUZZ_CHECK(world.files.openNow == 0, "the file is closed however loading ended");
  FUZZ_CHECK(world.files.opens == 1, "the file is opened once");
  FUZZ_CHECK((world.rt.screen.cursor() == Position{1, 1}), "loading draws nothing");
  return out;
}

void checkSlotShape(const ArticleLines& slots) {
  FUZZ_CHECK(slots[0].empty(), "slot 0 is never written");
  for (const std::string& slot : slots)
    FUZZ_CHECK(slot.size() <= 255, "a slot holds at most 255 bytes");
}

// Slots 1..n hold the first n reference lines and every other slot is empty.
void checkPrefix(const ArticleLines& slots, const std::vector<std::string>& lines, std::size_t n) {
  for (std::size_t k = 1; k < slots.size(); ++k) {
    if (k <= n) {
      FUZZ_CHECK(slots[k] == lines[k - 1], "slot k holds the k-th line");
    } else {
      FUZZ_CHECK(slots[k].empty(), "slots after the last line stay empty");
    }
  }
}

std::size_t filledSlots(const ArticleLines& slots, const std::vector<std::string>& lines) {
  std::size_t n = 0;
  while (n < kMaxSlots && n < lines.size() && slots[n + 1] == lines[n]) ++n;
  return n;
}

}  // namespace
}  // namespace intro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  fuzz::ByteReader in(data, size);
  testing::TestWorld world;
  testing::MemoryFileSystem::Entry& file = world.files.files["R2.ASC"];
  file.largestRead = in.byte();
  const std::uint8_t fault = in.byte();
  if (fault != 0) {
    file.failAfter = std::size_t{8} * fault;
    file.readFailure = fault % 2 == 0 ? IoFailure::critical(11) : IoFailure::os(31);
  }
  file.bytes = in.rest();

  const Outcome out = load(world);
  const std::vector<std::string> lines = referenceLines(file.bytes);
  checkSlotShape(out.slots);

  const ErrorNumber faultNumber = fault % 2 == 0 ? 72 : 51;
  if (fault != 0 && out.error && out.error->number == faultNumber) {
    FUZZ_CHECK(out.error->position == pos::kArticleOpen || out.error->position == pos::kArticleRead,
               "a failing file fails in the open or a line read");
    checkPrefix(out.slots, lines, filledSlots(out.slots, lines));
    return 0;
  }
  if (lines.size() > kMaxSlots) {
    FUZZ_CHECK((out.error == RunError{err::kSubscriptOutOfRange, pos::kArticleStore}),
               "a 21st line fails with 9 at its store");
    checkPrefix(out.slots, lines, kMaxSlots);
    return 0;
  }
  FUZZ_CHECK(!out.error, "a file of at most 20 lines loads without error");
  checkPrefix(out.slots, lines, lines.size());
  return 0;
}
