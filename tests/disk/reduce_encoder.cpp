// The inner layer first (literal bytes, 144 escaped as 144 0, copies after 144), then
// the follower sets from how often each byte of it follows each other, most frequent
// first, then the outer layer over the inner bytes.

#include <algorithm>
#include <array>

#include "pkzip1_encoders.h"

namespace intro::testing {
namespace {

constexpr std::uint8_t kDle = 144;

// The factor decides how the lead byte is split: factor 2 gives a shift of 6, a mask of 63 and a
// window of 1024. A copy of 70 bytes from 700 back then has length 67 and d 699, written as the
// lead 2 << 6 | 63 = 191, the extra length 67 - 63 = 4 and the low distance byte 187. The finder's
// limit, mask + 255 + 3, is the longest copy that one extra byte can express.
std::vector<std::uint8_t> innerLayer(std::span<const std::uint8_t> data, int factor) {
  const unsigned shift = 8 - static_cast<unsigned>(factor);
  const std::size_t mask = 0xFFu >> factor;
  const std::size_t window = std::size_t{256} << factor;
  MatchFinder finder(data, window, mask + 255 + 3);
  std::vector<std::uint8_t> inner;
  for (std::size_t at = 0; at < data.size();) {
    Match m = finder.find(at);
    // A lead byte of 0 means a plain 144, so the shortest, nearest copy cannot be said.
    if (m.length == 3 && m.distance <= 256) m.length = 0;
    if (m.length < 3) {
      inner.push_back(data[at]);
      if (data[at] == kDle) inner.push_back(0);
      ++at;
      continue;
    }
    const std::size_t length = m.length - 3;
    const std::size_t d = m.distance - 1;
    const std::size_t lead = (d >> 8) << shift | std::min(length, mask);
    inner.push_back(kDle);
    inner.push_back(static_cast<std::uint8_t>(lead));
    // A length equal to the mask still needs the extra byte, as 0, because a full length field
    // makes the decoder read one.
    if (length >= mask) inner.push_back(static_cast<std::uint8_t>(length - mask));
    inner.push_back(static_cast<std::uint8_t>(d & 0xFF));
    // The positions inside the copy are remembered as well, so that later copies can start from
    // them.
    for (std::size_t i = 1; i < m.length; ++i) finder.skip(at + i);
    at += m.length;
  }
  return inner;
}

// A set of one still takes one bit; 5 bytes take 3 bits and 32 take 5.
unsigned indexBits(std::size_t count) {
  unsigned bits = 1;
  while ((std::size_t{1} << bits) < count) ++bits;
  return bits;
}

using Sets = std::array<std::vector<std::uint8_t>, 256>;

// Counting starts from a previous byte of 0, the same start that reduceBytes uses when it writes.
Sets followerSets(const std::vector<std::uint8_t>& inner, std::size_t limit) {
  std::vector<std::array<std::size_t, 256>> counts(256);
  std::uint8_t last = 0;
  for (const std::uint8_t c : inner) {
    ++counts[last][c];
    last = c;
  }
  Sets sets;
  for (unsigned x = 0; x < 256; ++x) {
    for (unsigned c = 0; c < 256; ++c) {
      if (counts[x][c] != 0) sets[x].push_back(static_cast<std::uint8_t>(c));
    }
    // The order decides which followers survive the cut to `limit`; equal counts stay in byte
    // order, so the output is repeatable.
    std::stable_sort(sets[x].begin(), sets[x].end(),
                     [&](std::uint8_t a, std::uint8_t b) { return counts[x][a] > counts[x][b]; });
    if (sets[x].size() > limit) sets[x].resize(limit);
  }
  return sets;
}

}  // namespace

std::vector<std::uint8_t> reduceBytes(std::span<const std::uint8_t> data, ReduceOptions options) {
  const std::vector<std::uint8_t> inner = innerLayer(data, options.factor);
  const Sets sets = followerSets(inner, std::min<std::size_t>(options.setLimit, 32));
  BitWriter bits;
  for (int x = 255; x >= 0; --x) {
    bits.put(static_cast<std::uint32_t>(sets[x].size()), 6);
    for (const std::uint8_t c : sets[x]) bits.put(c, 8);
  }
  std::uint8_t last = 0;
  for (const std::uint8_t c : inner) {
    const std::vector<std::uint8_t>& set = sets[last];
    const auto found = std::find(set.begin(), set.end(), c);
    // This case must come first: `found` is also the end of an empty set, but a byte after an
    // empty set is sent without the flag bit.
    if (set.empty()) {
      bits.put(c, 8);
    } else if (found == set.end()) {
      bits.put(1, 1);
      bits.put(c, 8);
    } else {
      bits.put(0, 1);
      bits.put(static_cast<std::uint32_t>(found - set.begin()), indexBits(set.size()));
    }
    last = c;
  }
  return bits.take();
}

}  // namespace intro::testing
