/*
 * Builds the hand-over image and reads it back: a fixed part with the block and a section table,
 * then data, text, screen and terminal sections end to end. Building yields a head and a tail with
 * the offsets between them, so that chainToMain can have the module's parts placed straight from
 * its file; serialize fills that gap itself when the bytes are in memory. Parsing checks the whole
 * fixed part first, because the section readers follow its offsets without testing them again.
 * Writer and reader share the offset constants and must change together.
 */
#include "steps/hand_over_image.h"

#include <algorithm>
#include <array>
#include <utility>

#include "steps/byte_order.h"

namespace intro {
namespace {

// Stands right behind the 18-byte block, at offsets 18 to 21, so the version follows at 22.
constexpr std::array<std::uint8_t, 4> kImageMagic{'R', 'Z', 'H', 'O'};

// Offsets inside the screen section.
constexpr std::size_t kCellsBytes = 2 * kScreenCells;
// Only this offset follows kScreenCells. The ones below are written out, so another cell count
// means moving each of them by hand.
constexpr std::size_t kAttributeAt = kCellsBytes;  // 4000
constexpr std::size_t kCursorRowAt = 4001;
constexpr std::size_t kCursorColumnAt = 4002;
constexpr std::size_t kScreenFlagsAt = 4003;  // bit 0: pendingWrap
constexpr std::size_t kModeAt = 4004;
constexpr std::size_t kColourSwitchAt = 4005;
constexpr std::size_t kColumnsAt = 4006;
constexpr std::size_t kKindAt = 4007;
constexpr std::size_t kStartUpModeAt = 4008;
constexpr std::size_t kStartUpColourSwitchAt = 4009;
constexpr std::size_t kStartUpColumnsAt = 4010;

// Terminal flags.
constexpr std::uint8_t kAlternateScreenBit = 0x01;
constexpr std::uint8_t kHeadlessBit = 0x02;
constexpr std::uint8_t kCursorHiddenBit = 0x04;
constexpr std::uint8_t kBackColourEraseBit = 0x08;
constexpr std::uint8_t kSynchronizedUpdateBit = 0x10;
constexpr std::size_t kColourDepthAt = 1;

// The kind codes are part of the layout: they must not follow the enum's order.
constexpr std::array<DisplayKind, 7> kKindCodes{
    DisplayKind::mda,     DisplayKind::hercules, DisplayKind::cga, DisplayKind::ega,
    DisplayKind::egaMono, DisplayKind::mcga,     DisplayKind::vga};

// The code is the position in kKindCodes, so vga is 6. A kind missing from the table would give 7,
// which readScreen refuses.
std::uint8_t kindCode(DisplayKind kind) {
  const auto it = std::find(kKindCodes.begin(), kKindCodes.end(), kind);
  return static_cast<std::uint8_t>(it - kKindCodes.begin());
}

// Keeps the low eight bits, so a value has to lie in 0 to 255 to survive the trip: 80 stays 80,
// but 256 would become 0.
std::uint8_t byteOf(int v) {
  return static_cast<std::uint8_t>(v);
}

// `out` must cover the whole screen section; the writes are not checked against its size.
void writeScreen(std::span<std::uint8_t> out, const ScreenState& s) {
  for (std::size_t i = 0; i < kScreenCells; ++i) {
    // Character first, then attribute: cell 3 takes bytes 6 and 7.
    out[2 * i] = s.cells[i].character;
    out[2 * i + 1] = s.cells[i].attribute;
  }
  out[kAttributeAt] = s.currentAttribute;
  out[kCursorRowAt] = byteOf(s.cursor.row);
  out[kCursorColumnAt] = byteOf(s.cursor.column);
  out[kScreenFlagsAt] = s.pendingWrap ? 1 : 0;
  out[kModeAt] = byteOf(s.mode.number);
  out[kColourSwitchAt] = s.mode.colourSwitch ? 1 : 0;
  out[kColumnsAt] = byteOf(s.columns);
  out[kKindAt] = kindCode(s.kind);
  out[kStartUpModeAt] = byteOf(s.startUpMode.number);
  out[kStartUpColourSwitchAt] = s.startUpMode.colourSwitch ? 1 : 0;
  out[kStartUpColumnsAt] = byteOf(s.startUpColumns);
}

// `out` must hold the fixed bytes plus all of the settings; frame() sizes the tail accordingly.
void writeTerminal(std::span<std::uint8_t> out, const TerminalHandBack& t) {
  out[0] = static_cast<std::uint8_t>(
      (t.alternateScreen ? kAlternateScreenBit : 0) | (t.headless ? kHeadlessBit : 0) |
      (t.cursorHidden ? kCursorHiddenBit : 0) | (t.backColourErase ? kBackColourEraseBit : 0) |
      (t.synchronizedUpdate ? kSynchronizedUpdateBit : 0));
  out[kColourDepthAt] = t.colourDepth;
  // The length field has 16 bits, so the settings may be at most 65535 bytes long.
  le::put16(out, 2, static_cast<std::uint16_t>(t.settings.size()));
  std::copy(t.settings.begin(), t.settings.end(), out.begin() + kImageTerminalFixedSize);
}

// The offset counts from the start of the image, not from the end of the fixed part.
struct Section {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

void putSection(std::span<std::uint8_t> out, std::size_t at, Section s) {
  le::put32(out, at, s.offset);
  le::put32(out, at + 4, s.size);
}

Section getSection(std::span<const std::uint8_t> in, std::size_t at) {
  return Section{le::get32(in, at), le::get32(in, at + 4)};
}

// Sections lie between the fixed part and the end of the image.
bool inside(Section s, std::size_t fixedSize, std::size_t imageSize) {
  // The sum is taken in 64 bits because it could wrap in 32: offset 0xFFFFFFF0 with size 0x20
  // would come out as 0x10 and pass. An empty section may sit exactly at the end of the image.
  return s.offset >= fixedSize && std::uint64_t{s.offset} + s.size <= imageSize;
}

std::optional<ScreenState> readScreen(std::span<const std::uint8_t> in) {
  // Reaching the last offset, 4010, takes 4011 bytes. The kind code is tested here because it
  // later indexes kKindCodes.
  if (in.size() < kStartUpColumnsAt + 1 || in[kKindAt] >= kKindCodes.size()) return std::nullopt;
  ScreenState s;
  for (std::size_t i = 0; i < kScreenCells; ++i) s.cells[i] = ScreenCell{in[2 * i], in[2 * i + 1]};
  s.currentAttribute = in[kAttributeAt];
  s.cursor = Position{in[kCursorRowAt], in[kCursorColumnAt]};
  s.pendingWrap = (in[kScreenFlagsAt] & 1) != 0;
  s.mode = DisplayMode{in[kModeAt], in[kColourSwitchAt] != 0};
  s.columns = in[kColumnsAt];
  s.kind = kKindCodes[in[kKindAt]];
  s.startUpMode = DisplayMode{in[kStartUpModeAt], in[kStartUpColourSwitchAt] != 0};
  s.startUpColumns = in[kStartUpColumnsAt];
  // Each byte may be readable alone and still not fit the others, so the state is judged once it
  // is complete.
  if (!isConsistent(s)) return std::nullopt;
  return s;
}

std::optional<TerminalHandBack> readTerminal(std::span<const std::uint8_t> in,
                                             std::uint16_t version) {
  // This test comes first because the settings length itself is read from bytes 2 and 3. That
  // length is then held against the section before subspan, which does no checking of its own.
  if (in.size() < kImageTerminalFixedSize) return std::nullopt;
  const std::size_t settingsSize = le::get16(in, 2);
  if (in.size() < kImageTerminalFixedSize + settingsSize) return std::nullopt;
  TerminalHandBack t;
  t.alternateScreen = (in[0] & kAlternateScreenBit) != 0;
  t.headless = (in[0] & kHeadlessBit) != 0;
  t.cursorHidden = (in[0] & kCursorHiddenBit) != 0;
  // Layout 1 left these bits and the byte reserved.
  if (version >= 2) {
    // For layout 1 these three members keep the defaults of TerminalHandBack, whatever the bytes
    // hold.
    t.backColourErase = (in[0] & kBackColourEraseBit) != 0;
    t.synchronizedUpdate = (in[0] & kSynchronizedUpdateBit) != 0;
    t.colourDepth = in[kColourDepthAt];
  }
  const auto settings = in.subspan(kImageTerminalFixedSize, settingsSize);
  t.settings.assign(settings.begin(), settings.end());
  return t;
}

// The section must have passed inside() already, since subspan does not check its arguments.
std::vector<std::uint8_t> copyOf(std::span<const std::uint8_t> in, Section s) {
  const auto part = in.subspan(s.offset, s.size);
  return {part.begin(), part.end()};
}

// The fixed part alone: what a reader must trust before it follows any offset.
std::string_view fixedPartProblem(std::span<const std::uint8_t> in) {
  // The size has to be tested first: every read below lies within the fixed part. An empty result
  // at the end means no problem was found.
  if (in.size() < kImageFixedSize) return "shorter than the fixed part of a hand-over image";
  if (!std::equal(kImageMagic.begin(), kImageMagic.end(), in.begin() + kHandOverBlockSize)) {
    return "no hand-over image magic";
  }
  const std::uint16_t version = le::get16(in, 22);
  if (version < kOldestHandOverImageVersion || version > kHandOverImageVersion) {
    return "unknown layout version";
  }
  if (le::get16(in, 24) != kBlockSignature) return "another shared-block signature";
  const std::size_t fixedSize = le::get16(in, 26);
  // A longer fixed part is accepted; the sections must then start behind the length the image
  // states, not behind kImageFixedSize.
  if (fixedSize < kImageFixedSize) return "fixed part too short";
  // Demands an exact match, so trailing bytes are refused as well as a cut image.
  if (le::get32(in, 28) != in.size()) return "image size does not match its length";
  for (std::size_t at = 32; at < kImageFixedSize; at += 8) {
    if (!inside(getSection(in, at), fixedSize, in.size())) return "section outside the image";
  }
  return {};
}

}  // namespace

// Needs only the sizes of the data and text, not their bytes; the caller puts those at dataAt and
// textAt.
ImageFrame HandOverImage::frame(std::uint64_t dataSize, std::uint64_t textSize) const {
  // Drops the high bits without notice, so sizes must be bounded beforehand. chainToMain compares
  // their sum with kMaxImageModuleBytes and passes zeros when it is too large.
  const auto size32 = [](std::uint64_t n) { return static_cast<std::uint32_t>(n); };
  const Section dataAt{size32(kImageFixedSize), size32(dataSize)};
  // Each section starts where the one before ends: with 100 bytes of data and 20 of text, the text
  // starts 100 bytes behind the fixed part and the screen 120 bytes behind it.
  const Section textAt{dataAt.offset + dataAt.size, size32(textSize)};
  const Section screenAt{textAt.offset + textAt.size, size32(kImageScreenSize)};
  const Section terminalAt{screenAt.offset + screenAt.size,
                           size32(kImageTerminalFixedSize + terminal.settings.size())};
  ImageFrame out;
  out.head.resize(kImageFixedSize);
  const std::span<std::uint8_t> head(out.head);
  const auto blockBytes = block.serialize();
  std::copy(blockBytes.begin(), blockBytes.end(), out.head.begin());
  std::copy(kImageMagic.begin(), kImageMagic.end(), out.head.begin() + kHandOverBlockSize);
  le::put16(head, 22, kHandOverImageVersion);
  le::put16(head, 24, kBlockSignature);
  le::put16(head, 26, static_cast<std::uint16_t>(kImageFixedSize));
  // The terminal section is the last one, so its end is the size of the whole image.
  le::put32(head, 28, terminalAt.offset + terminalAt.size);
  putSection(head, 32, dataAt);
  putSection(head, 40, textAt);
  putSection(head, 48, screenAt);
  putSection(head, 56, terminalAt);
  out.dataAt = dataAt.offset;
  out.textAt = textAt.offset;
  // Screen and terminal adjoin, so one offset places both as a single tail.
  out.tailAt = screenAt.offset;

  // resize fills with zeros, so a byte that neither writer sets is 0 in the image.
  out.tail.resize(screenAt.size + terminalAt.size);
  const std::span<std::uint8_t> tail(out.tail);
  writeScreen(tail.first(screenAt.size), screen);
  writeTerminal(tail.subspan(screenAt.size), terminal);
  return out;
}

// The parts must be joined in this order, because the offsets in the head were already computed
// for it.
std::vector<std::uint8_t> HandOverImage::serialize() const {
  const ImageFrame parts = frame(data.size(), text.size());
  std::vector<std::uint8_t> out(parts.head);
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), parts.tail.begin(), parts.tail.end());
  return out;
}

ImageParse parseHandOverImage(std::span<const std::uint8_t> bytes) {
  if (const std::string_view problem = fixedPartProblem(bytes); !problem.empty()) {
    return {std::nullopt, problem};
  }
  HandOverImage image;
  // Can be dereferenced untested: the fixed part is complete by now, and the block is its first 18
  // bytes.
  image.block = *HandOverBlock::parse(bytes);
  const Section screenAt = getSection(bytes, 48);
  const Section terminalAt = getSection(bytes, 56);
  auto screen = readScreen(bytes.subspan(screenAt.offset, screenAt.size));
  if (!screen) return {std::nullopt, "screen state no text screen could hold"};
  auto terminal =
      readTerminal(bytes.subspan(terminalAt.offset, terminalAt.size), le::get16(bytes, 22));
  if (!terminal) return {std::nullopt, "terminal section too short"};
  image.screen = *screen;
  image.terminal = std::move(*terminal);
  // Data and text are copied out, so the result does not depend on `bytes` staying alive.
  image.data = copyOf(bytes, getSection(bytes, 32));
  image.text = copyOf(bytes, getSection(bytes, 40));
  return {std::move(image), {}};
}

}  // namespace intro
