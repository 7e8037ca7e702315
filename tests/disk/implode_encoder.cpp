// Tokens from the match finder, then a Huffman code for each tree (every value given a
// length, as a tree description must), written as the description's runs and used as
// the complement of its canonical code, first bit first.

#include <algorithm>
#include <numeric>
#include <queue>

#include "pkzip1_encoders.h"

namespace intro::testing {
namespace {

// Either one byte as it is or a copy of length bytes from distance back; the fields of the other
// kind stay 0.
struct Token {
  bool literal = true;
  std::uint8_t byte = 0;
  std::size_t length = 0;
  std::size_t distance = 0;
};

// Huffman code lengths of `frequency` (each counted once more, so every value has a
// code), at most 16 long: flatter counts until they fit.
std::vector<std::uint8_t> codeLengths(std::vector<std::size_t> frequency) {
  for (std::size_t& f : frequency) ++f;
  for (;;) {
    const std::size_t n = frequency.size();
    // Joining n leaves takes n - 1 inner nodes, numbered from n up, so 2 * n places are enough.
    std::vector<std::size_t> parent(2 * n, 0);
    using Node = std::pair<std::size_t, std::size_t>;  // weight, index
    // Smallest weight first, and the lower index among equals, so the same counts always give the
    // same lengths.
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    for (std::size_t i = 0; i < n; ++i) queue.push({frequency[i], i});
    for (std::size_t next = n; queue.size() > 1; ++next) {
      const Node a = queue.top();
      queue.pop();
      const Node b = queue.top();
      queue.pop();
      parent[a.second] = parent[b.second] = next;
      queue.push({a.first + b.first, next});
    }
    const std::size_t root = queue.top().second;
    std::vector<std::uint8_t> lengths(n);
    bool fits = true;
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t depth = 0;
      // A value's code length is the number of steps from its leaf up to the root.
      for (std::size_t at = i; at != root; at = parent[at]) ++depth;
      fits = fits && depth <= 16;
      lengths[i] = static_cast<std::uint8_t>(depth);
    }
    if (fits) return lengths;
    // Halving flattens the counts but never reaches 0: 1000 becomes 501, then 251. Repeated, it
    // leaves only 1s and 2s, whose tree is shallow, so the loop ends.
    for (std::size_t& f : frequency) f = f / 2 + 1;
  }
}

struct Code {
  std::uint32_t bits = 0;
  unsigned length = 0;
};

class Tree {
 public:
  explicit Tree(const std::vector<std::size_t>& frequency) : lengths_(codeLengths(frequency)) {
    codes_.resize(lengths_.size());
    // Canonical codes: counted up by length and, within a length, by value. Lengths 1, 2, 2 give
    // 0, 10 and 11.
    std::uint32_t code = 0;
    for (unsigned length = 1; length <= 16; ++length) {
      for (std::size_t v = 0; v < lengths_.size(); ++v) {
        if (lengths_[v] == length) codes_[v] = {code++, length};
      }
      code <<= 1;
    }
  }

  void describe(BitWriter& out) const {
    std::vector<std::uint8_t> runs;
    for (std::size_t v = 0; v < lengths_.size();) {
      std::size_t run = 1;
      while (run < 16 && v + run < lengths_.size() && lengths_[v + run] == lengths_[v]) ++run;
      // The high four bits hold the run less one and the low four the length less one, hence at
      // most 16 of each: three values of length 5 make 0x24.
      runs.push_back(static_cast<std::uint8_t>((run - 1) << 4 | (lengths_[v] - 1u)));
      v += run;
    }
    // The number of runs comes first, less one so that 256 fits in the byte; that is why the runs
    // are collected before any is written.
    out.put(static_cast<std::uint32_t>(runs.size() - 1), 8);
    for (const std::uint8_t r : runs) out.put(r, 8);
  }

  void write(BitWriter& out, std::size_t value) const {
    const Code c = codes_[value];
    // Highest bit first and each inverted: the code 10 goes out as 0, then 1.
    for (unsigned i = c.length; i > 0; --i) out.bit(((c.bits >> (i - 1)) & 1u) ^ 1u);
  }

 private:
  std::vector<std::uint8_t> lengths_;
  std::vector<Code> codes_;
};

std::vector<Token> tokens(std::span<const std::uint8_t> data, std::size_t window,
                          std::size_t longest) {
  MatchFinder finder(data, window, longest);
  std::vector<Token> out;
  for (std::size_t at = 0; at < data.size();) {
    const Match m = finder.find(at);
    if (m.length < 3) {
      out.push_back({true, data[at], 0, 0});
      ++at;
      continue;
    }
    out.push_back({false, 0, m.length, m.distance});
    // find has already entered the position at itself, so only the rest of the match is entered
    // here, for later matches to point into.
    for (std::size_t i = 1; i < m.length; ++i) finder.skip(at + i);
    at += m.length;
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> implodeBytes(std::span<const std::uint8_t> data, ImplodeOptions options) {
  const unsigned lowBits = options.bigWindow ? 7 : 6;
  // The base of the stored length, not of the search: tokens still takes no match under 3, so
  // without a literal tree the stored length is at least 1.
  const std::size_t shortest = options.literalTree ? 3 : 2;
  const std::vector<Token> list =
      tokens(data, options.bigWindow ? 8192 : 4096, shortest + 63 + 255);
  std::vector<std::size_t> literals(256), lengths(64), distances(64);
  for (const Token& t : list) {
    if (t.literal) {
      ++literals[t.byte];
    } else {
      ++lengths[std::min<std::size_t>(t.length - shortest, 63)];
      // The upper part of the distance goes through the tree: 8192 >> 7 and 4096 >> 6 both leave
      // 64 values. This split must match the one used in writing below, or the trees are built
      // from the wrong counts.
      ++distances[(t.distance - 1) >> lowBits];
    }
  }
  const Tree literalTree(literals), lengthTree(lengths), distanceTree(distances);
  BitWriter out;
  if (options.literalTree) literalTree.describe(out);
  lengthTree.describe(out);
  distanceTree.describe(out);
  for (const Token& t : list) {
    out.bit(t.literal ? 1 : 0);
    if (t.literal) {
      if (options.literalTree) {
        literalTree.write(out, t.byte);
      } else {
        out.put(t.byte, 8);
      }
      continue;
    }
    const std::size_t d = t.distance - 1;
    // With the big window a distance of 1000 is stored as 999: low bits 103, then 7 through the
    // tree.
    out.put(static_cast<std::uint32_t>(d & ((1u << lowBits) - 1)), lowBits);
    distanceTree.write(out, d >> lowBits);
    const std::size_t length = t.length - shortest;
    lengthTree.write(out, std::min<std::size_t>(length, 63));
    // 63 announces the extra byte, even when that is 0. With a shortest of 3, length 100 leaves
    // 97: 63 in the tree, then 34.
    if (length >= 63) out.put(static_cast<std::uint32_t>(length - 63), 8);
  }
  return out.take();
}

// head_ holds the newest position for each hash and previous_ the one before it with the same
// hash; -1 ends a chain.
MatchFinder::MatchFinder(std::span<const std::uint8_t> data, std::size_t window,
                         std::size_t longest)
    : data_(data),
      window_(window),
      longest_(longest),
      head_(1 << 15, -1),
      previous_(data.size(), -1) {}

namespace {
std::size_t hash3(std::span<const std::uint8_t> d, std::size_t at) {
  // Reads three bytes, so callers first check that they exist. The mask keeps the result within
  // the 1 << 15 places of head_; different bytes can share a hash, so find compares the data.
  return ((d[at] << 10) ^ (d[at + 1] << 5) ^ d[at + 2]) & 0x7FFF;
}
}  // namespace

// Enters a position without searching. Positions must come in rising order, once each, to keep the
// chains newest first.
void MatchFinder::skip(std::size_t at) {
  if (at + 3 > data_.size()) return;
  const std::size_t h = hash3(data_, at);
  previous_[at] = head_[h];
  head_[h] = static_cast<std::int64_t>(at);
}

Match MatchFinder::find(std::size_t at) {
  Match best;
  if (at + 3 > data_.size()) return best;
  const std::size_t limit = std::min(longest_, data_.size() - at);
  std::int64_t candidate = head_[hash3(data_, at)];
  for (int tries = 0; candidate >= 0 && tries < 64; ++tries) {
    const std::size_t from = static_cast<std::size_t>(candidate);
    // Older candidates lie farther back still, so the search can end here.
    if (at - from > window_) break;
    std::size_t length = 0;
    while (length < limit && data_[from + length] == data_[at + length]) ++length;
    // Only a longer match replaces the best, so the nearest of equal ones is kept. A match may run
    // on past at: in a row of equal bytes, distance 1 covers them all.
    if (length > best.length) best = {length, at - from};
    candidate = previous_[from];
  }
  // Entered after the search, or the position would find itself at distance 0.
  skip(at);
  return best;
}

}  // namespace intro::testing
