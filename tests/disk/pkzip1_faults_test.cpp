// The ZIP decoders on streams written bit by bit: Reduce worked out by hand (no
// outside decoder reads it), and bytes made to break each method, which must end in a
// reason, never in a crash or in output passed off as the member's.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "disk/zip_methods.h"
#include "pkzip1_encoders.h"

namespace intro {
namespace {

using testing::BitWriter;

std::string text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// Follower sets of 256 six-bit counts, all empty but the set of `last`.
void followerSets(BitWriter& bits, int last, const std::vector<std::uint8_t>& set) {
  for (int x = 255; x >= 0; --x) {
    const std::size_t count = x == last ? set.size() : 0;
    bits.put(static_cast<std::uint32_t>(count), 6);
    if (x == last) {
      for (const std::uint8_t c : set) bits.put(c, 8);
    }
  }
}

// "ABCABCABCX" by factor 2: A, B, C plain; then 144, a lead byte holding length less 3 in
// its low 6 bits (3: six bytes) and distance less 1 above bit 6 (0), then the distance's
// low byte (2: three back); then X, sent as index 0 of the set of the byte before it in
// the stream, the distance byte 2.
TEST(ReduceByHand, ACopyAndAFollowerIndex) {
  BitWriter bits;
  followerSets(bits, 2, {'X'});
  for (const std::uint8_t c : {'A', 'B', 'C', '\x90', '\x03', '\x02'}) bits.put(c, 8);
  bits.put(0, 1);  // X: from the set
  bits.put(0, 1);  // index 0, in one bit
  Result<std::vector<std::uint8_t>> out = unreduce(bits.take(), 10, 2);
  ASSERT_TRUE(out) << out.failure().what;
  EXPECT_EQ(text(*out), "ABCABCABCX");
}

// 144 0 is a plain 144; a lead byte whose length bits are all ones takes one more byte
// of length: factor 4 has 4 length bits, so 0x0F then 2 gives 15 + 2 + 3 = 20 bytes.
TEST(ReduceByHand, AnEscapedDleAndALongCopy) {
  BitWriter bits;
  followerSets(bits, -1, {});
  for (const std::uint8_t c : {'Z', '\x90', '\x00', '\x90', '\x0F', '\x02', '\x01'}) {
    bits.put(c, 8);
  }
  Result<std::vector<std::uint8_t>> out = unreduce(bits.take(), 22, 4);
  ASSERT_TRUE(out) << out.failure().what;
  std::string expected = "Z\x90";
  for (int i = 0; i < 20; ++i) expected += (i % 2 == 0) ? "Z" : "\x90";
  EXPECT_EQ(text(*out), expected);
}

struct Hostile {
  const char* name;
  std::function<Result<std::vector<std::uint8_t>>()> decode;
  const char* reason;
};

std::vector<std::uint8_t> shrinkCodes(std::initializer_list<std::pair<unsigned, unsigned>> codes) {
  BitWriter bits;
  for (const auto& [code, width] : codes) bits.put(code, width);
  return bits.take();
}

std::vector<std::uint8_t> treeBytes(std::initializer_list<std::uint8_t> bytes) {
  return bytes;
}

TEST(Pkzip1Faults, HostileStreamsEndInTheirReason) {
  const std::vector<std::uint8_t> imploded =
      testing::implodeBytes(std::vector<std::uint8_t>(5000, 'a'), {true, true});
  const std::vector<Hostile> cases = {
      {"shrink code above the table",
       [] {
         return unshrink(shrinkCodes({{'a', 9}, {300, 9}}), 10);
       },
       "shrunk data: code 300 is above the table"},
      {"shrink first code a string",
       [] {
         return unshrink(shrinkCodes({{257, 9}}), 10);
       },
       "the first code is not a byte"},
      {"shrink grows past 13 bits",
       [] {
         return unshrink(shrinkCodes({{256, 9},
                                      {1, 9},
                                      {256, 10},
                                      {1, 10},
                                      {256, 11},
                                      {1, 11},
                                      {256, 12},
                                      {1, 12},
                                      {256, 13},
                                      {1, 13}}),
                         10);
       },
       "grows past 13 bits"},
      {"shrink unknown control",
       [] {
         return unshrink(shrinkCodes({{256, 9}, {3, 9}}), 10);
       },
       "followed by 3"},
      {"shrink 4 GiB over a few bytes",
       [] {
         return unshrink(shrinkCodes({{'a', 9}}), 1ull << 32);
       },
       "shrunk data: the stream is cut short"},
      {"reduce cut short in its sets", [] { return unreduce(treeBytes({0x01}), 10, 1); },
       "cut short in its follower sets"},
      {"reduce 4 GiB over its sets",
       [] { return unreduce(std::vector<std::uint8_t>(192, 0), 1ull << 32, 3); },
       "reduced data: the stream is cut short"},
      {"reduce set over 32", [] { return unreduce(treeBytes({0x3F}), 10, 1); },
       "more than 32 bytes"},
      {"implode tree of too many values",
       [] {
         return explode(treeBytes({4, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}), 10, ImplodeWindow::k4K,
                        ImplodeTrees::two);
       },
       "gives more than 64 values"},
      {"implode tree of too few values",
       [] {
         return explode(treeBytes({0, 0xF5}), 10, ImplodeWindow::k4K, ImplodeTrees::two);
       },
       "gives 16 values of 64"},
      {"implode lengths that cannot form a tree",
       [] {
         return explode(treeBytes({3, 0xF0, 0xF0, 0xF0, 0xF0}), 10, ImplodeWindow::k4K,
                        ImplodeTrees::two);
       },
       "cannot form a tree"},
      {"implode cut short in a tree",
       [] {
         return explode(treeBytes({3, 0xF5}), 10, ImplodeWindow::k8K, ImplodeTrees::two);
       },
       "cut short in a tree description"},
      {"implode 4 GiB over a few bytes",
       [&] { return explode(imploded, 1ull << 32, ImplodeWindow::k8K, ImplodeTrees::three); },
       "imploded data: the stream is cut short"},
      {"reduce factor 5", [] { return unreduce({}, 1, 5); }, "factor is not 1 to 4"},
      {"deflate block of type 3",
       [] { return inflateStream(treeBytes({0x07}), 10, DeflateKind::deflate); },
       "deflated data: a block of type 3"},
      {"deflate stored length damaged",
       [] {
         return inflateStream(treeBytes({0x01, 3, 0, 0, 0}), 3, DeflateKind::deflate);
       },
       "a stored block's length is damaged"},
      {"deflate stored block over its size",
       [] {
         return inflateStream(treeBytes({0x01, 3, 0, 0xFC, 0xFF, 'a', 'b', 'c'}), 2,
                              DeflateKind::deflate64);
       },
       "Deflate64 data: it holds more than its size"},
      // Fixed codes: a literal 'a' (8 bits 10010001), then length code 257 (7 bits 0000001)
      // and distance code 1 (5 bits 00001): two back, before the first byte.
      {"deflate copy before the first byte",
       [] {
         BitWriter bits;
         bits.put(1, 1);
         bits.put(1, 2);
         for (const unsigned b : {1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}) {
           bits.put(b, 1);
         }
         return inflateStream(bits.take(), 10, DeflateKind::deflate);
       },
       "a copy reaches before the first byte"},
      {"deflate ending before its size",
       [] {
         return inflateStream(treeBytes({0x03, 0x00}), 10, DeflateKind::deflate);
       },
       "deflated data: the stream ends before its size"},
      {"deflate 4 GiB over a few bytes",
       [] { return inflateStream(treeBytes({0x02}), 1ull << 32, DeflateKind::deflate); },
       "deflated data: the stream is cut short"},
  };
  for (const Hostile& c : cases) {
    Result<std::vector<std::uint8_t>> out = c.decode();
    ASSERT_FALSE(out) << c.name;
    EXPECT_NE(out.failure().what.find(c.reason), std::string::npos)
        << c.name << ": " << out.failure().what;
  }
}

// An incomplete tree leaves codes unused; meeting one is a fault, not a guess. The length
// tree's 32 values of 6 bits and 32 of 7 fill three quarters of its codes; the distance
// tree's 64 of 6 bits fill all. Zero bits then read as a copy, distance 63 << 6 | 0, and
// a length code of seven 1s (complemented), which no value has.
TEST(Pkzip1Faults, AnUnusedCodeOfAnIncompleteTree) {
  const std::vector<std::uint8_t> stream = {3,    0xF5, 0xF5, 0xF6, 0xF6, 3, 0xF5,
                                            0xF5, 0xF5, 0xF5, 0,    0,    0, 0};
  Result<std::vector<std::uint8_t>> out =
      explode(stream, 10, ImplodeWindow::k4K, ImplodeTrees::two);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.failure().what, "imploded data: a length's code is not in its tree");
}

}  // namespace
}  // namespace intro
