#include "disk/lzhuf.h"

#include <algorithm>
#include <cstring>

namespace intro {
namespace {

// Above every count: the node past the root, so that the walk along a run of equal
// counts stops at the root.
constexpr std::uint32_t kSentinel = 0xFFFF;
constexpr std::uint32_t kRebuildAt = 0x8000;
constexpr int kShortestMatch = 3;

// The distance codes by length: 1 code of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7 and
// 16 of 8 bits, in the order of the upper bits they stand for.
constexpr std::array<std::pair<int, int>, 6> kDistanceGroups{
    {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}}};

constexpr std::array<LzhufDistanceCode, 256> distanceTable() {
  std::array<LzhufDistanceCode, 256> table{};
  std::size_t at = 0;
  int upper = 0;
  for (const auto& [count, length] : kDistanceGroups) {
    for (int n = 0; n < count; ++n, ++upper) {
      for (int k = 0; k < (1 << (8 - length)); ++k) {
        table[at++] = {static_cast<std::uint8_t>(upper), static_cast<std::uint8_t>(length)};
      }
    }
  }
  return table;
}

constexpr std::array<LzhufDistanceCode, 256> kDistanceTable = distanceTable();

}  // namespace

LzhufDistanceCode lzhufDistanceCode(std::uint8_t next8Bits) {
  return kDistanceTable[next8Bits];
}

LzhufTree::LzhufTree() {
  for (int i = 0; i < kSymbols; ++i) {
    freq_[i] = 1;
    son_[i] = i + kNodes;
    parent_[i + kNodes] = i;
  }
  for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
    freq_[j] = freq_[i] + freq_[i + 1];
    son_[j] = i;
    parent_[i] = parent_[i + 1] = j;
  }
  freq_[kNodes] = kSentinel;
  parent_[kRoot] = 0;
}

// The leaves with their counts halved (rounded up), then the inner nodes built again from
// the lowest up, each put after every node whose count is not above its own. The inner
// nodes come out in the order of their counts, so that is a merge of two sorted runs: on
// equal counts a leaf goes first, and inner nodes keep the order they were made in.
void LzhufTree::rebuild() {
  struct Node {
    std::uint32_t freq;
    std::int32_t son;
  };
  std::array<Node, kSymbols> leaves{};
  for (int i = 0, n = 0; i < kNodes; ++i) {
    if (son_[i] >= kNodes) leaves[static_cast<std::size_t>(n++)] = {(freq_[i] + 1) / 2, son_[i]};
  }
  std::array<Node, kSymbols - 1> inner{};
  std::size_t nextLeaf = 0;
  std::size_t nextInner = 0;
  std::size_t made = 0;
  std::size_t at = 0;
  const auto placeNext = [&] {
    const bool leaf = nextLeaf < leaves.size() &&
                      (nextInner == made || leaves[nextLeaf].freq <= inner[nextInner].freq);
    const Node node = leaf ? leaves[nextLeaf++] : inner[nextInner++];
    freq_[at] = node.freq;
    son_[at] = node.son;
    ++at;
  };
  // The two nodes an inner node joins are placed before it is made: they are the lowest
  // two not yet joined, and nothing made later can come before them.
  for (; made < inner.size(); ++made) {
    while (at < 2 * made + 2) placeNext();
    inner[made] = {freq_[2 * made] + freq_[2 * made + 1], static_cast<std::int32_t>(2 * made)};
  }
  while (at < kNodes) placeNext();
  for (int i = 0; i < kNodes; ++i) {
    const int k = son_[i];
    parent_[k] = i;
    if (k < kNodes) parent_[k + 1] = i;
  }
}

void LzhufTree::update(int symbol) {
  if (freq_[kRoot] == kRebuildAt) rebuild();
  int c = parent_[symbol + kNodes];
  do {
    // c's count grows by one; so that the counts stay in order, a node that is not the
    // last of its count changes places with the last one, l, whose place then holds the
    // higher count. Above the leaves that hardly ever happens, and at a leaf the run of its
    // count is short (a few nodes on a stream of random bytes), so it is walked: halving
    // or an index of each count's last node measured no faster than the walk.
    const std::uint32_t count = freq_[c];
    int l = c;
    if (freq_[c + 1] == count) {
      l = c + 1;
      while (freq_[l + 1] == count) ++l;
      const int i = son_[c];
      parent_[i] = l;
      if (i < kNodes) parent_[i + 1] = l;
      const int j = son_[l];
      son_[l] = i;
      parent_[j] = c;
      if (j < kNodes) parent_[j + 1] = c;
      son_[c] = j;
    }
    freq_[l] = count + 1;
    c = parent_[l];
  } while (c != 0);
}

LzhufReader::LzhufReader(std::span<const std::uint8_t> input)
    : input_(input), ringAt_(kRing - kLongest) {
  ring_.fill(' ');
}

// Tops the bit buffer up to at least 57 bits, or to the end of the input.
void LzhufReader::refill() {
  if (input_.size() - at_ >= 8) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < 8; ++k) word = (word << 8) | input_[at_ + k];
    // The bits of a byte only partly taken are taken again, whole, next time, into the
    // same places.
    bits_ |= word >> bitCount_;
    const int whole = (63 - bitCount_) >> 3;
    at_ += static_cast<std::size_t>(whole);
    bitCount_ += 8 * whole;
    return;
  }
  while (bitCount_ <= 56 && at_ < input_.size()) {
    bits_ |= std::uint64_t{input_[at_++]} << (56 - bitCount_);
    bitCount_ += 8;
  }
}

void LzhufReader::put(std::uint8_t b) {
  ring_[ringAt_] = b;
  ringAt_ = (ringAt_ + 1) % kRing;
}

// The next symbol: a literal is put out at once, a match is set up for read() to copy.
// False where the stream ends inside the symbol.
bool LzhufReader::decodeSymbol() {
  if (bitCount_ < 57) refill();
  // A path through the tree is far shorter than the buffer (a node's count is at least
  // the sum of its two children's, and the root's stays below 0x8000); a walk past its end
  // reads zeros, ends at some leaf all the same, and is then found too long.
  std::uint64_t bits = bits_;
  int used = 0;
  int node = tree_.descend(LzhufTree::kRoot);
  while (node < LzhufTree::kNodes) {
    node = tree_.descend(node + static_cast<int>(bits >> 63));
    bits <<= 1;
    ++used;
  }
  if (used > bitCount_) return false;
  bits_ = bits;
  bitCount_ -= used;
  const int symbol = node - LzhufTree::kNodes;
  tree_.update(symbol);
  if (symbol < 256) {
    put(static_cast<std::uint8_t>(symbol));
    return true;
  }
  if (bitCount_ < 14) refill();
  if (bitCount_ < 8) return false;
  const LzhufDistanceCode code = lzhufDistanceCode(static_cast<std::uint8_t>(bits_ >> 56));
  const int taken = 8 + code.length - 2;
  if (bitCount_ < taken) return false;
  const auto low = static_cast<std::size_t>(bits_ >> (64 - taken));
  bits_ <<= taken;
  bitCount_ -= taken;
  const std::size_t distance = (std::size_t{code.upper} << 6) | (low & 0x3F);
  copyFrom_ = (ringAt_ + kRing - distance - 1) % kRing;
  copyLeft_ = static_cast<std::size_t>(symbol) - 256 + kShortestMatch;
  return true;
}

std::size_t LzhufReader::read(std::span<std::uint8_t> into) {
  std::size_t n = 0;
  while (n < into.size()) {
    if (copyLeft_ > 0) {
      const std::size_t run = std::min(copyLeft_, into.size() - n);
      copyLeft_ -= run;
      // A match that neither wraps round the ring nor reads what it writes is copied as a
      // block; the rest byte by byte, a byte written before it is read again.
      if (copyFrom_ + run <= kRing && ringAt_ + run <= kRing &&
          (copyFrom_ + run <= ringAt_ || ringAt_ + run <= copyFrom_)) {
        std::memcpy(&into[n], &ring_[copyFrom_], run);
        std::memcpy(&ring_[ringAt_], &into[n], run);
        copyFrom_ = (copyFrom_ + run) % kRing;
        ringAt_ = (ringAt_ + run) % kRing;
        n += run;
        continue;
      }
      for (std::size_t k = 0; k < run; ++k) {
        const std::uint8_t b = ring_[copyFrom_];
        copyFrom_ = (copyFrom_ + 1) % kRing;
        put(b);
        into[n++] = b;
      }
      continue;
    }
    if (ended_) break;
    const std::size_t before = ringAt_;
    if (!decodeSymbol()) {
      ended_ = true;
      break;
    }
    if (copyLeft_ == 0) into[n++] = ring_[before];
  }
  return n;
}

}  // namespace intro
