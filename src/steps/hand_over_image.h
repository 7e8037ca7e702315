#pragma once
// The hand-over image: everything a main module receives from the intro, as one
// read-only byte string. Bytes 0 to 17 are the HandOverBlock, so a module that wants
// only the block reads 18 bytes; the rest is found through the directory that follows.
// Layout version 2, little-endian, no padding (docs/hand-over.md has the full table):
//
//   0   18  HandOverBlock
//   18   4  magic "RZHO"
//   22   2  layout version, 2 (1 is read as well: it has no drawing capabilities)
//   24   2  shared-block signature, 0x0464
//   26   2  size of this fixed part, 64
//   28   4  size of the whole image
//   32   8  data section: offset, size           (the module's data)
//   40   8  text section: offset, size           (the module's text constants)
//   48   8  screen section: offset, size         (ScreenState, 4016 bytes)
//   56   8  terminal section: offset, size       (TerminalHandBack, 4 + settings)
//
// The writer puts the sections in that order right after the fixed part; a reader goes
// by the offsets only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/screen_state.h"
#include "steps/hand_over_block.h"

namespace intro {

inline constexpr std::uint16_t kHandOverImageVersion = 2;
// Layout 1 differs only in the terminal section, where these capabilities were reserved.
inline constexpr std::uint16_t kOldestHandOverImageVersion = 1;
inline constexpr std::size_t kImageFixedSize = 64;
inline constexpr std::size_t kImageScreenSize = 4016;
inline constexpr std::size_t kImageTerminalFixedSize = 4;
// The image's sizes are 32-bit; this much stays free for the fixed part and the state.
inline constexpr std::uint64_t kMaxImageModuleBytes = 0xFFFFFFFFull - 0x10000;

// What the last program of the run needs to give the user's terminal back; only the
// platform knows what it means.
struct TerminalHandBack {
  bool alternateScreen = false;        // the presenter switched to the alternate screen
  bool headless = false;               // no terminal was driven at all
  bool cursorHidden = false;           // the presenter hid the terminal's cursor
  std::vector<std::uint8_t> settings;  // terminal settings found at start-up; at most 65535
  // How the frames were drawn, so that the next program draws the same way on the same
  // terminal: a colour-depth code (0: not told, as in a layout-1 image; 1 to 255 the
  // platform's own) and two capabilities, meaningful only with a code.
  std::uint8_t colourDepth = 0;
  bool backColourErase = false;     // erasing fills with the current background
  bool synchronizedUpdate = false;  // each frame was one synchronized update
  friend bool operator==(const TerminalHandBack&, const TerminalHandBack&) = default;
};

// An image around the module's data and text constants, for a writer that copies those
// straight from the module file: `head` (the block and the directory) goes at offset 0,
// the data at `dataAt`, the text constants at `textAt`, `tail` (the screen and terminal
// sections) at `tailAt`, which is also where the image ends without it.
struct ImageFrame {
  std::vector<std::uint8_t> head;
  std::uint64_t dataAt = 0;
  std::uint64_t textAt = 0;
  std::uint64_t tailAt = 0;
  std::vector<std::uint8_t> tail;
};

struct HandOverImage {
  HandOverBlock block;
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> text;
  ScreenState screen;
  TerminalHandBack terminal;

  // Precondition: data and text together at most kMaxImageModuleBytes, settings at most
  // 65535 bytes.
  std::vector<std::uint8_t> serialize() const;
  // The same image but for data and text constants of the sizes given (`data` and `text`
  // are not looked at). Same precondition, with those sizes.
  ImageFrame frame(std::uint64_t dataSize, std::uint64_t textSize) const;
  friend bool operator==(const HandOverImage&, const HandOverImage&) = default;
};

struct ImageParse {
  std::optional<HandOverImage> image;  // empty when `problem` says why
  std::string_view problem;
};

// Refuses a wrong magic or an unknown version, a size that is not the image's, a section
// outside the image and a screen state that no TextScreen could have held. A layout-1
// image reads with colourDepth 0 and both capabilities off.
ImageParse parseHandOverImage(std::span<const std::uint8_t> bytes);

}  // namespace intro
