#include "steps/number_value.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace intro {
namespace {

// The C library's strtof reads a number correctly rounded to float, as std::from_chars
// does, and the WebAssembly build's C++ library lacks the floating-point from_chars.
// The texts given here have no sign, no blank and no decimal point, so the locale's
// decimal separator cannot change what they mean. Beyond a float's range it gives
// infinity, below it zero (or the nearest subnormal).
float readFloat(const std::string& text) {
  return std::strtof(text.c_str(), nullptr);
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

// The digits become a bit string and then hex digits, so that the float is rounded once,
// from the exact value, however many digits there are.
float basedNumber(Reader& in, int base, int bitsPerDigit) {
  std::string bits;
  while (digitIn(in.peek(), base) >= 0) {
    const int digit = digitIn(in.take(), base);
    for (int b = bitsPerDigit - 1; b >= 0; --b) bits.push_back(((digit >> b) & 1) ? '1' : '0');
  }
  bits.erase(0, std::min(bits.find('1'), bits.size()));
  if (bits.empty()) return 0.0f;
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex;
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    const int nibble = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 +
                       (bits[i + 3] - '0');
    hex.push_back("0123456789abcdef"[nibble]);
  }
  return readFloat("0x" + hex);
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

  const std::string digits = whole + fraction;
  if (digits.find_first_not_of('0') == std::string::npos) return 0.0f;
  // The fraction's digits join the whole ones and the exponent makes up for them.
  const std::string normal =
      digits + "e" + std::to_string(exponent - static_cast<std::int64_t>(fraction.size()));
  const float value = readFloat(normal);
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
