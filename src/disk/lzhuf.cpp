#include "disk/lzhuf.h"

#include <algorithm>

namespace intro {
namespace {

constexpr std::uint32_t kRebuildAt = 0x8000;
// Above every count, so that the search for where a count belongs stops at the root.
constexpr std::uint32_t kSentinel = 0xFFFF;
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

// The leaves with their counts halved (rounded up), then the inner nodes built again
// from the lowest up, each put where its count keeps the order.
void LzhufTree::rebuild() {
  int leaves = 0;
  for (int i = 0; i < kNodes; ++i) {
    if (son_[i] >= kNodes) {
      freq_[leaves] = (freq_[i] + 1) / 2;
      son_[leaves] = son_[i];
      ++leaves;
    }
  }
  for (int i = 0, j = kSymbols; j < kNodes; i += 2, ++j) {
    const std::uint32_t f = freq_[i] + freq_[i + 1];
    int k = j - 1;
    while (f < freq_[k]) --k;
    ++k;
    std::copy_backward(freq_.begin() + k, freq_.begin() + j, freq_.begin() + j + 1);
    std::copy_backward(son_.begin() + k, son_.begin() + j, son_.begin() + j + 1);
    freq_[k] = f;
    son_[k] = i;
  }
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
    const std::uint32_t count = ++freq_[c];
    if (count > freq_[c + 1]) {
      // Swap c with the last node of a lower count, so that the counts stay in order. They
      // are in order from the lowest up, so that node is found by halving: runs of equal
      // counts (every literal of a stream of random bytes) are long.
      const auto above = std::lower_bound(freq_.begin() + c + 1, freq_.end(), count);
      const int l = static_cast<int>(above - freq_.begin()) - 1;
      freq_[c] = freq_[l];
      freq_[l] = count;
      const int i = son_[c];
      parent_[i] = l;
      if (i < kNodes) parent_[i + 1] = l;
      const int j = son_[l];
      son_[l] = i;
      parent_[j] = c;
      if (j < kNodes) parent_[j + 1] = c;
      son_[c] = j;
      c = l;
    }
    c = parent_[c];
  } while (c != 0);
}

LzhufReader::LzhufReader(std::span<const std::uint8_t> input)
    : input_(input), ringAt_(kRing - kLongest) {
  ring_.fill(' ');
}

int LzhufReader::bit() {
  if (bitCount_ == 0) {
    if (at_ >= input_.size()) return -1;
    bits_ = input_[at_++];
    bitCount_ = 8;
  }
  --bitCount_;
  return static_cast<int>((bits_ >> bitCount_) & 1);
}

int LzhufReader::byte() {
  int value = 0;
  for (int n = 0; n < 8; ++n) {
    const int b = bit();
    if (b < 0) return -1;
    value = (value << 1) | b;
  }
  return value;
}

void LzhufReader::put(std::uint8_t b) {
  ring_[ringAt_] = b;
  ringAt_ = (ringAt_ + 1) % kRing;
}

// The next symbol: a literal is put out at once, a match is set up for read() to copy.
// False where the stream ends inside the symbol.
bool LzhufReader::decodeSymbol() {
  int node = tree_.descend(LzhufTree::kRoot);
  while (node < LzhufTree::kNodes) {
    const int b = bit();
    if (b < 0) return false;
    node = tree_.descend(node + b);
  }
  const int symbol = node - LzhufTree::kNodes;
  tree_.update(symbol);
  if (symbol < 256) {
    put(static_cast<std::uint8_t>(symbol));
    return true;
  }
  int low = byte();
  if (low < 0) return false;
  const LzhufDistanceCode code = lzhufDistanceCode(static_cast<std::uint8_t>(low));
  for (int n = code.length - 2; n > 0; --n) {
    const int b = bit();
    if (b < 0) return false;
    low = (low << 1) | b;
  }
  const std::size_t distance =
      (std::size_t{code.upper} << 6) | (static_cast<std::size_t>(low) & 0x3F);
  copyFrom_ = (ringAt_ + kRing - distance - 1) % kRing;
  copyLeft_ = static_cast<std::size_t>(symbol) - 256 + kShortestMatch;
  return true;
}

std::size_t LzhufReader::read(std::span<std::uint8_t> into) {
  std::size_t n = 0;
  while (n < into.size()) {
    if (copyLeft_ > 0) {
      const std::uint8_t b = ring_[copyFrom_];
      copyFrom_ = (copyFrom_ + 1) % kRing;
      --copyLeft_;
      put(b);
      into[n++] = b;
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
