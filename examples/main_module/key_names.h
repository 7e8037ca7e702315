#pragma once
// The keys a terminal sends, as whole sequences with their names: a cursor or function
// key is several bytes (ESC [ A is Up), a character outside ASCII is its UTF-8 bytes, and
// every byte of one belongs to that key, so that none is left for the shell.
//
// Names: Up, Down, Right, Left, Home, End, Insert, Delete, PageUp, PageDown, Begin, F1
// to F20, with the modifiers a terminal sends (Shift+, Alt+, Ctrl+, Meta+, in that
// order); Enter, Esc, Tab, Shift+Tab, Backspace, Space; a character in quotes ('k',
// 'é'), a C1 control by its code point (U+0085); Alt+ and a key for ESC before it; a
// control byte or a byte that starts no character by its code (0x01, 0xC3); a sequence
// of no known key as its bytes after "Esc" (Esc [99~).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace demo {

struct Key {
  std::size_t length = 0;  // the bytes of the key, from the first
  std::string name;        // UTF-8
};

// How long a sequence may take to arrive whole once it has begun (a terminal sends one
// in a single write; a slow line may split it); a lone ESC is Esc after that.
inline constexpr int kSequenceWaitMs = 100;

// The first key of `bytes` (not empty). Nothing while `bytes` may still be the start of
// a longer key and `more` says more bytes may come; with `more` false, always a key.
std::optional<Key> decodeKey(std::span<const std::uint8_t> bytes, bool more);

// A name as the text screen shows it, in code page 437: characters it has as
// themselves, any other as U+XXXX.
std::string onScreen(const std::string& name);

}  // namespace demo
