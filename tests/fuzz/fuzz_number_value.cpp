// numberValue on any text. It never fails, never gives NaN, and gives the float nearest
// to the number written at the start of the text: checked against the C library's
// correctly rounded reading of the same digits.
//
// Input: the text.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "steps/number_value.h"

namespace intro {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t skipBlanks(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n')) ++i;
  return i;
}

// The decimal number at `i`, spelled for strtof (D exponents as E); empty without digits.
std::string decimalPrefix(std::string_view t, std::size_t i) {
  std::string out;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) out += t[i++];
  bool digits = false;
  for (; i < t.size() && isDigit(t[i]); ++i, digits = true) out += t[i];
  if (i < t.size() && t[i] == '.') {
    out += t[i++];
    for (; i < t.size() && isDigit(t[i]); ++i, digits = true) out += t[i];
  }
  if (!digits) return {};
  if (i < t.size() && std::string_view("EeDd").find(t[i]) != std::string_view::npos) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) exponent += t[j++];
    // An exponent without digits is no exponent; strtof would agree on that.
    for (; j < t.size() && isDigit(t[j]); ++j) exponent += t[j];
    out += exponent;
  }
  return out;
}

// Hex digits of a based number, as strtof reads "0x..."; octal and binary go through
// their bits. Empty when no digit follows.
std::string basedAsHex(std::string_view t, std::size_t i, int base) {
  std::string bits;
  for (; i < t.size(); ++i) {
    int d = -1;
    const char c = t[i];
    if (isDigit(c)) d = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0 || d >= base) break;
    const int width = base == 16 ? 4 : base == 8 ? 3 : 1;
    for (int b = width - 1; b >= 0; --b) bits += ((d >> b) & 1) ? '1' : '0';
  }
  if (bits.empty()) return {};
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex = "0x";
  for (std::size_t k = 0; k < bits.size(); k += 4) {
    hex += "0123456789abcdef"[std::stoi(bits.substr(k, 4), nullptr, 2)];
  }
  return hex;
}

float expected(std::string_view t) {
  std::size_t i = skipBlanks(t);
  std::string spelled;
  if (i < t.size() && t[i] == '&') {
    ++i;
    int base = 8;
    if (i < t.size() && (t[i] == 'H' || t[i] == 'h')) base = 16;
    if (i < t.size() && (t[i] == 'B' || t[i] == 'b')) base = 2;
    if (i < t.size() && std::string_view("HhOoQqBb").find(t[i]) != std::string_view::npos) ++i;
    spelled = basedAsHex(t, i, base);
  } else {
    spelled = decimalPrefix(t, i);
  }
  if (spelled.empty()) return 0.0f;
  const float value = std::strtof(spelled.c_str(), nullptr);
  return value == 0.0f ? 0.0f : value;  // no negative zero
}

}  // namespace
}  // namespace intro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace intro;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const float value = numberValue(text);
  FUZZ_CHECK(!std::isnan(value), "never NaN");
  FUZZ_CHECK(!std::signbit(value) || value != 0.0f, "no negative zero");
  const float want = expected(text);
  FUZZ_CHECK(value == want, "the float nearest to the number written");
  // Every window field is a two-character piece of a text.
  for (std::size_t i = 0; i + 1 < size && i < 64; i += 3) {
    FUZZ_CHECK(numberValue(text.substr(i, 2)) == expected(text.substr(i, 2)),
               "a two-character field");
  }
  return 0;
}
