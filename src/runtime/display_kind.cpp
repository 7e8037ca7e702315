/*
 * Answers questions about the emulated display adapters from constant tables and switches, without
 * any state. Naming and parsing share one table, so a name given out for a kind parses back to it.
 * Whether a kind accepts a mode is asked separately: the size and column functions do not check
 * it, so a caller that needs a valid pair asks acceptsMode first.
 */
#include "runtime/display_kind.h"

#include <array>
#include <utility>

namespace intro {
namespace {

constexpr std::array<std::pair<DisplayKind, std::string_view>, 7> kNames{{
    {DisplayKind::mda, "mda"},
    {DisplayKind::hercules, "hercules"},
    {DisplayKind::cga, "cga"},
    {DisplayKind::ega, "ega"},
    {DisplayKind::egaMono, "ega-mono"},
    {DisplayKind::mcga, "mcga"},
    {DisplayKind::vga, "vga"},
}};

// The array's length follows its entries, so a new kind must be added here by hand to be listed.
constexpr std::array kBestFirst = {DisplayKind::vga,     DisplayKind::mcga, DisplayKind::ega,
                                   DisplayKind::egaMono, DisplayKind::cga,  DisplayKind::hercules,
                                   DisplayKind::mda};

}  // namespace

// The span refers to a constant that lives as long as the program, so callers may keep it.
std::span<const DisplayKind> displayKindsBestFirst() {
  return kBestFirst;
}

std::string_view displayKindName(DisplayKind kind) {
  for (const auto& [k, name] : kNames) {
    if (k == kind) return name;
  }
  return "?";
}

// The match is exact and case-sensitive: "VGA" gives std::nullopt.
std::optional<DisplayKind> parseDisplayKind(std::string_view name) {
  for (const auto& [k, n] : kNames) {
    if (n == name) return k;
  }
  return std::nullopt;
}

bool isMonochrome(DisplayKind kind) {
  return kind == DisplayKind::mda || kind == DisplayKind::hercules || kind == DisplayKind::egaMono;
}

bool acceptsMode(DisplayKind kind, int mode) {
  using enum DisplayKind;
  switch (mode) {
    case 0:
      return true;
    case 1:
      return kind == cga || kind == ega || kind == vga || kind == mcga;
    case 2:
      // Hercules offers its 720x348 page as mode 2; it only ever runs in its own
      // monochrome text mode or that graphics mode, so the condition always holds.
      return kind == cga || kind == ega || kind == vga || kind == mcga || kind == hercules;
    case 7:
    case 8:
    case 9:
      return kind == ega || kind == vga;
    case 10:
      return kind == egaMono;
    case 11:
      return kind == vga || kind == mcga;
    case 12:
      return kind == vga;
    default:
      return false;
  }
}

PixelSize graphicsPixelSize(DisplayKind kind, int mode) {
  switch (mode) {
    case 1:
    case 7:
      return {320, 200};
    case 2:
      return kind == DisplayKind::hercules ? PixelSize{720, 348} : PixelSize{640, 200};
    case 8:
      return {640, 200};
    case 9:
    case 10:
      return {640, 350};
    case 11:
    case 12:
      return {640, 480};
    default:
      return {0, 0};
  }
}

// Every mode but 0, 1 and 7 gives 80, even one no display accepts, such as 5.
std::optional<int> modeColumns(int mode) {
  if (mode == 0) return std::nullopt;
  return (mode == 1 || mode == 7) ? 40 : 80;
}

int equipmentDisplayBits(DisplayKind kind) {
  return isMonochrome(kind) ? 3 : 2;
}

// A VGA gives 2 << 4 = 0x20, an MDA 3 << 4 = 0x30.
std::uint8_t equipmentByte(DisplayKind kind) {
  return static_cast<std::uint8_t>(equipmentDisplayBits(kind) << 4);
}

}  // namespace intro
