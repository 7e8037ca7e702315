#include "steps/number_value.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace intro {
namespace {

// The float nearest to a number is worked out here rather than by the C library's strtof:
// that one reads through 128-bit long doubles, whose software arithmetic is most of what
// reading a number would cost the web edition's module. The digits are exact decimal
// fixed point, scaled by two until 24 bits stand before the point, then rounded once,
// to the nearest with ties to even, as strtof rounds.
constexpr std::uint32_t kSignificand = 1u << 24;  // a float's 24 significant bits
constexpr int kDeepestScale = 149;                // the smallest subnormal is 2^-149

class DecimalFixed {
 public:
  // `digits` (values 0 to 9, the first not 0) times ten to `exponent`, which the caller
  // has bounded to where a float can still tell the number apart.
  DecimalFixed(std::string digits, std::int64_t exponent) : digits_(std::move(digits)) {
    const std::int64_t point = static_cast<std::int64_t>(digits_.size()) + exponent;
    if (point < 0) digits_.insert(0, static_cast<std::size_t>(-point), '\0');
    if (point > static_cast<std::int64_t>(digits_.size()))
      digits_.resize(static_cast<std::size_t>(point), '\0');
    point_ = static_cast<std::size_t>(std::max<std::int64_t>(point, 0));
  }

  float nearestFloat() {
    int scale = 0;  // the value is wholePart() / 2^scale
    for (; point_ > 8 || wholePart() >= kSignificand; --scale) halve();
    for (; wholePart() < kSignificand / 2 && scale < kDeepestScale; ++scale) twice();
    std::uint32_t whole = wholePart();
    if (roundsUp(whole)) ++whole;
    return std::ldexp(static_cast<float>(whole), -scale);
  }

 private:
  // Only asked once at most 8 digits stand before the point.
  std::uint32_t wholePart() const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < point_; ++i)
      value = value * 10 + static_cast<std::uint8_t>(digits_[i]);
    return value;
  }

  void halve() {
    int carry = 0;
    for (char& d : digits_) {
      const int here = carry * 10 + d;
      d = static_cast<char>(here / 2);
      carry = here % 2;
    }
    if (carry) digits_.push_back('\5');
    if (point_ > 0 && digits_.front() == '\0') {
      digits_.erase(0, 1);
      --point_;
    }
  }

  void twice() {
    int carry = 0;
    for (std::size_t i = digits_.size(); i-- > 0;) {
      const int here = digits_[i] * 2 + carry;
      digits_[i] = static_cast<char>(here % 10);
      carry = here / 10;
    }
    if (carry) {
      digits_.insert(0, 1, '\1');
      ++point_;
    }
    while (digits_.size() > point_ && digits_.back() == '\0') digits_.pop_back();
  }

  // Whether the fraction after the point takes `whole` up: above a half, or exactly a
  // half with `whole` odd.
  bool roundsUp(std::uint32_t whole) const {
    if (digits_.size() == point_) return false;
    const char first = digits_[point_];
    if (first != '\5') return first > '\5';
    const bool moreThanHalf = digits_.find_first_not_of('\0', point_ + 1) != std::string::npos;
    return moreThanHalf || (whole & 1u) != 0;
  }

  std::string digits_;
  std::size_t point_ = 0;
};

// Past this many significant digits only whether any of the rest is not 0 can matter: a
// number halfway between two floats has at most 112.
constexpr std::size_t kDigitsKept = 150;

// `digits` ('0' to '9', no leading 0) times ten to `exponent`, positive.
float nearestToDecimal(std::string digits, std::int64_t exponent) {
  if (digits.size() > kDigitsKept) {
    const bool restNotZero = digits.find_first_not_of('0', kDigitsKept) != std::string::npos;
    exponent += static_cast<std::int64_t>(digits.size() - kDigitsKept);
    digits.resize(kDigitsKept);
    // A 1 past the kept digits stands for the rest: the number stays strictly between
    // the same two neighbours as before.
    if (restNotZero) {
      digits.push_back('1');
      --exponent;
    }
  }
  const auto order = static_cast<std::int64_t>(digits.size()) + exponent;  // 10^(order-1) <= value
  if (order > 39) return std::numeric_limits<float>::infinity();           // at least 10^39
  if (order < -46) return 0.0f;  // below 10^-46, less than half the smallest subnormal
  for (char& d : digits) d = static_cast<char>(d - '0');
  return DecimalFixed(std::move(digits), exponent).nearestFloat();
}

// The whole number whose binary digits are `bits` ('0' and '1', the first '1').
float nearestToBinary(const std::string& bits) {
  if (bits.size() > 128) return std::numeric_limits<float>::infinity();
  const std::size_t kept = std::min<std::size_t>(bits.size(), 24);
  std::uint32_t whole = 0;
  for (std::size_t i = 0; i < kept; ++i)
    whole = whole * 2 + static_cast<std::uint32_t>(bits[i] - '0');
  if (bits.size() > kept && bits[kept] == '1') {
    const bool moreThanHalf = bits.find('1', kept + 1) != std::string::npos;
    if (moreThanHalf || (whole & 1u) != 0) ++whole;
  }
  return std::ldexp(static_cast<float>(whole), static_cast<int>(bits.size() - kept));
}

bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of digit `c` in `base`, or -1 when it is none.
int digitIn(char c, int base) {
  int value = -1;
  if (isDecimalDigit(c)) value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool atAnyOf(std::string_view set) const {
    return i_ < text_.size() && set.find(text_[i_]) != std::string_view::npos;
  }
  char peek() const { return i_ < text_.size() ? text_[i_] : '\0'; }
  char take() { return text_[i_++]; }
  std::string takeWhile(bool (*accept)(char)) {
    std::string out;
    while (i_ < text_.size() && accept(text_[i_])) out.push_back(text_[i_++]);
    return out;
  }

 private:
  std::string_view text_;
  std::size_t i_ = 0;
};

float basedNumber(Reader& in, int base, int bitsPerDigit) {
  std::string bits;
  while (digitIn(in.peek(), base) >= 0) {
    const int digit = digitIn(in.take(), base);
    for (int b = bitsPerDigit - 1; b >= 0; --b) bits.push_back(((digit >> b) & 1) ? '1' : '0');
  }
  bits.erase(0, std::min(bits.find('1'), bits.size()));
  return bits.empty() ? 0.0f : nearestToBinary(bits);
}

// Exponent digits beyond any float's range only need to stay beyond it.
std::int64_t exponentPart(Reader& in) {
  if (!in.atAnyOf("EeDd")) return 0;
  in.take();
  bool negative = false;
  if (in.atAnyOf("+-")) negative = in.take() == '-';
  constexpr std::int64_t kCap = 1'000'000'000;
  std::int64_t value = 0;
  while (isDecimalDigit(in.peek())) value = std::min(kCap, value * 10 + (in.take() - '0'));
  return negative ? -value : value;
}

float decimalNumber(Reader& in) {
  bool negative = false;
  if (in.atAnyOf("+-")) negative = in.take() == '-';
  const std::string whole = in.takeWhile(isDecimalDigit);
  std::string fraction;
  if (in.peek() == '.') {
    in.take();
    fraction = in.takeWhile(isDecimalDigit);
  }
  if (whole.empty() && fraction.empty()) return 0.0f;
  const std::int64_t exponent = exponentPart(in);

  std::string digits = whole + fraction;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return 0.0f;
  digits.erase(0, first);
  // The fraction's digits join the whole ones and the exponent makes up for them.
  const float value =
      nearestToDecimal(std::move(digits), exponent - static_cast<std::int64_t>(fraction.size()));
  if (value == 0.0f) return 0.0f;
  return negative ? -value : value;
}

}  // namespace

float numberValue(std::string_view text) {
  Reader in(text);
  while (in.atAnyOf(" \t\n")) in.take();
  if (in.peek() != '&') return decimalNumber(in);
  in.take();
  int base = 8;  // a bare "&" before digits is octal
  if (in.atAnyOf("Hh")) base = 16;
  if (in.atAnyOf("Bb")) base = 2;
  if (in.atAnyOf("HhOoQqBb")) in.take();
  return basedNumber(in, base, base == 16 ? 4 : base == 8 ? 3 : 1);
}

}  // namespace intro
