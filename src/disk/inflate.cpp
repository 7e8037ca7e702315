// Deflate's blocks: stored (aligned, with its length and the length's complement), with
// the fixed codes, or with codes sent first as code lengths, themselves coded by a small
// code and run-length coded (16 repeats the last length, 17 and 18 give runs of zeros).
// Deflate64 is the same with a larger window and reach.

#include <array>
#include <string>

#include "disk/lz_copy.h"
#include "disk/prefix_code.h"
#include "disk/zip_bits.h"
#include "disk/zip_methods.h"

namespace intro {
namespace {

// What the length and distance symbols mean: a base value, plus the number read from that many
// extra bits.
struct Reach {
  std::array<std::uint16_t, 29> lengthBase{};
  std::array<std::uint8_t, 29> lengthExtra{};
  std::array<std::uint32_t, 32> distanceBase{};
  std::array<std::uint8_t, 32> distanceExtra{};
};

// Each base is the one before it plus the span its extra bits cover. Length index 8 has (8 - 4) /
// 4 = 1 extra bit and base 11, so it stands for 11 and 12; distance code 4 has 1 extra bit and
// base 5, for 5 and 6.
constexpr Reach makeReach(DeflateKind kind) {
  Reach r{};
  std::uint32_t length = 3;
  for (unsigned i = 0; i < 28; ++i) {
    r.lengthExtra[i] = static_cast<std::uint8_t>(i < 8 ? 0 : (i - 4) / 4);
    r.lengthBase[i] = static_cast<std::uint16_t>(length);
    length += 1u << r.lengthExtra[i];
  }
  // The last length symbol breaks the pattern: in deflate it is 258 with no extra bits, in
  // Deflate64 it is 3 plus 16 bits, up to 65538.
  r.lengthBase[28] = kind == DeflateKind::deflate ? 258 : 3;
  r.lengthExtra[28] = kind == DeflateKind::deflate ? 0 : 16;
  std::uint32_t distance = 1;
  for (unsigned i = 0; i < 32; ++i) {
    r.distanceExtra[i] = static_cast<std::uint8_t>(i < 4 ? 0 : (i - 2) / 2);
    r.distanceBase[i] = distance;
    distance += 1u << r.distanceExtra[i];
  }
  return r;
}

constexpr Reach kDeflate = makeReach(DeflateKind::deflate);
constexpr Reach kDeflate64 = makeReach(DeflateKind::deflate64);

class Inflater {
 public:
  Inflater(std::span<const std::uint8_t> compressed, std::uint64_t size, DeflateKind kind)
      : bits_(compressed),
        size_(size),
        kind_(kind),
        reach_(kind == DeflateKind::deflate ? kDeflate : kDeflate64),
        name_(kind == DeflateKind::deflate ? "deflated data: " : "Deflate64 data: "),
        out_(decoderOutput(size)) {}

  // Decodes blocks until one marked as last is done. The blocks themselves refuse to go over
  // size_, so the test at the end finds only output that is too short.
  Result<std::vector<std::uint8_t>> run() {
    for (bool last = false; !last;) {
      last = bits_.take(1) == 1;
      const unsigned type = bits_.take(2);
      Result<void> block = type == 0   ? stored()
                           : type == 1 ? fixed()
                           : type == 2 ? dynamic()
                                       : fault("a block of type 3");
      if (!block) return block.failure();
    }
    if (out_.size() != size_) return fault("the stream ends before its size");
    return std::move(out_);
  }

 private:
  Failure fault(const std::string& why) const { return Failure{name_ + why}; }

  Result<void> stored() {
    bits_.alignToByte();
    const unsigned length = bits_.take(16);
    // The second field is the first one inverted: length 0005 must be followed by FFFA.
    if ((bits_.take(16) ^ 0xFFFFu) != length) return fault("a stored block's length is damaged");
    for (unsigned i = 0; i < length; ++i) out_.push_back(static_cast<std::uint8_t>(bits_.take(8)));
    // Tested only after the loop, which a 16-bit length keeps to 65535 bytes at most.
    if (bits_.cutShort()) return fault("the stream is cut short");
    if (out_.size() > size_) return fault("it holds more than its size");
    return {};
  }

  Result<void> fixed() {
    std::array<std::uint8_t, 288> literal{};
    // Symbols 286 and 287 get lengths because the fixed code is complete only with them; codes()
    // refuses them if they turn up.
    for (unsigned v = 0; v < 288; ++v) literal[v] = v < 144 ? 8 : v < 256 ? 9 : v < 280 ? 7 : 8;
    std::array<std::uint8_t, 32> distance{};
    distance.fill(5);
    return codes(literal, distance);
  }

  Result<void> dynamic() {
    const unsigned literals = bits_.take(5) + 257;
    const unsigned distances = bits_.take(5) + 1;
    const unsigned lengthCodes = bits_.take(4) + 4;
    // The order in which the lengths are sent. Those past lengthCodes are not sent and stay 0,
    // which means the symbol has no code.
    static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::array<std::uint8_t, 19> lengthsOfLengths{};
    for (unsigned i = 0; i < lengthCodes; ++i)
      lengthsOfLengths[kOrder[i]] = static_cast<std::uint8_t>(bits_.take(3));
    Result<PrefixCode> lengthCode = PrefixCode::ofLengths(
        lengthsOfLengths, CodeBits::canonical, name_.substr(0, name_.size() - 2).c_str());
    if (!lengthCode) return lengthCode.failure();
    // Literal and distance lengths are read as one list, since a run may cross from the first into
    // the second; they are split only when the list is full.
    std::vector<std::uint8_t> lengths;
    while (lengths.size() < literals + distances) {
      Result<void> run = lengthRun(*lengthCode, lengths);
      if (!run) return run;
    }
    // The last run can overshoot: with 258 lengths wanted and 250 held, a run of 11 makes 261 and
    // is refused.
    if (lengths.size() != literals + distances) return fault("code lengths run past their count");
    return codes(std::span(lengths).first(literals), std::span(lengths).subspan(literals));
  }

  // Appends at least one length or fails, which is what ends the loop in dynamic().
  Result<void> lengthRun(const PrefixCode& code, std::vector<std::uint8_t>& lengths) {
    const int symbol = code.decode(bits_);
    if (bits_.cutShort()) return fault("the stream is cut short");
    if (symbol < 0) return fault("a code length's code is not in its code");
    if (symbol < 16) {
      lengths.push_back(static_cast<std::uint8_t>(symbol));
      return {};
    }
    // Must come before lengths.back(), which is undefined on an empty vector.
    if (symbol == 16 && lengths.empty()) return fault("a repeat before any code length");
    const std::uint8_t repeated = symbol == 16 ? lengths.back() : 0;
    // The counts are 3 to 6 for symbol 16, 3 to 10 for 17 and 11 to 138 for 18.
    const unsigned count = symbol == 16   ? 3 + bits_.take(2)
                           : symbol == 17 ? 3 + bits_.take(3)
                                          : 11 + bits_.take(7);
    lengths.insert(lengths.end(), count, repeated);
    return {};
  }

  // Decodes the body of a block for both fixed() and dynamic(), until symbol 256 ends it. Being
  // cut short is tested before the symbol is judged, so that a truncated stream is reported as
  // such.
  Result<void> codes(std::span<const std::uint8_t> literal,
                     std::span<const std::uint8_t> distance) {
    const std::string what = name_.substr(0, name_.size() - 2);
    Result<PrefixCode> literals = PrefixCode::ofLengths(literal, CodeBits::canonical, what.c_str());
    if (!literals) return literals.failure();
    Result<PrefixCode> distances =
        PrefixCode::ofLengths(distance, CodeBits::canonical, what.c_str());
    if (!distances) return distances.failure();
    for (;;) {
      const int symbol = literals->decode(bits_);
      if (bits_.cutShort()) return fault("the stream is cut short");
      if (symbol < 0 || symbol > 285) return fault("a literal or length code is not in its code");
      if (symbol == 256) return {};
      if (symbol < 256) {
        out_.push_back(static_cast<std::uint8_t>(symbol));
      } else if (Result<void> c = copy(static_cast<unsigned>(symbol - 257), *distances); !c) {
        return c;
      }
      // Run after every symbol, so a literal goes at most one byte over, and copy() can rely on
      // out_ being no longer than size_.
      if (out_.size() > size_) return fault("it holds more than its size");
    }
  }

  // The order of reads is the stream's: the length's extra bits, the distance code, then the
  // distance's extra bits. Length symbol 8 with extra bit 1 is 11 + 1 = 12 bytes.
  Result<void> copy(unsigned lengthSymbol, const PrefixCode& distances) {
    const std::size_t length =
        reach_.lengthBase[lengthSymbol] + bits_.take(reach_.lengthExtra[lengthSymbol]);
    const int d = distances.decode(bits_);
    // The tables hold 32 distance codes for both kinds, but deflate uses only 0 to 29.
    const unsigned limit = kind_ == DeflateKind::deflate ? 30 : 32;
    if (d < 0 || static_cast<unsigned>(d) >= limit)
      return fault("a distance code is not in its code");
    const std::size_t distance = reach_.distanceBase[d] + bits_.take(reach_.distanceExtra[d]);
    if (bits_.cutShort()) return fault("the stream is cut short");
    // Without this, copyFromBack would fill in zeros for the bytes before the start.
    if (distance > out_.size()) return fault("a copy reaches before the first byte");
    // The subtraction cannot wrap, as out_ is never longer than size_ here.
    if (length > size_ - out_.size()) return fault("it holds more than its size");
    copyFromBack(out_, distance, length, size_);
    return {};
  }

  ZipBits bits_;
  std::uint64_t size_;
  DeflateKind kind_;
  const Reach& reach_;
  std::string name_;
  std::vector<std::uint8_t> out_;
};

}  // namespace

// The output must come to exactly `size` bytes; anything shorter or longer is a failure.
Result<std::vector<std::uint8_t>> inflateStream(std::span<const std::uint8_t> compressed,
                                                std::uint64_t size, DeflateKind kind) {
  return Inflater(compressed, size, kind).run();
}

}  // namespace intro
