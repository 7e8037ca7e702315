#pragma once
// What every fuzz target shares: a check that ends the run with a message libFuzzer
// keeps beside the input, and a reader that turns the input bytes into small decisions.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/text_screen.h"

// Not assert(): it must hold in every build type, and say which invariant broke.
#define FUZZ_CHECK(holds, what) ::intro::fuzz::checkAt((holds), (what), __FILE__, __LINE__)

namespace intro::fuzz {

inline void checkAt(bool holds, std::string_view what, const char* file, int line) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken at %s:%d: %.*s\n", file, line,
               static_cast<int>(what.size()), what.data());
  std::abort();
}

// The cursor is on the screen, or in pendingWrap on row 24 with no column.
inline void checkCursorValid(const TextScreen& s) {
  const Position p = s.cursor();
  if (s.pendingWrap()) {
    FUZZ_CHECK(p.row == 24 && p.column == 0, "pendingWrap is row 24 with no column");
  } else {
    FUZZ_CHECK(p.row >= 1 && p.row <= 25 && p.column >= 1 && p.column <= s.columns(),
               "the cursor is on the screen");
  }
}

// Reads the input front to back; past its end every read gives 0 or an empty text, so a
// short input is simply a short run.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return next_ >= size_; }
  std::uint8_t byte() { return empty() ? 0 : data_[next_++]; }
  std::int16_t int16() {
    const auto low = byte();
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (byte() << 8)));
  }
  // Up to `n` bytes, fewer at the end of the input.
  std::string text(std::size_t n) {
    const std::size_t take = std::min(n, size_ - std::min(next_, size_));
    std::string out(reinterpret_cast<const char*>(data_ + next_), take);
    next_ += take;
    return out;
  }
  std::string rest() { return text(size_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

}  // namespace intro::fuzz
