#pragma once
// The SHA-256 of bytes held in memory, for the images an archive holds: an archivist
// identifies each disk of a set by it, in the terminal and on the page alike.

#include <cstdint>
#include <span>
#include <string>

namespace intro {

// 64 lower-case hex digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace intro
