#include "main_module/key_names.h"

#include <array>
#include <cstdio>
#include <map>
#include <string_view>

#include "render/cp437.h"

namespace demo {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kEsc = 0x1B;
// No key of a terminal is longer; a longer run of parameters is no key.
constexpr std::size_t kLongestSequence = 32;

std::string hexByte(std::uint8_t byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", byte);
  return buffer;
}

// The xterm modifier parameter: 1 plus the bits Shift 1, Alt 2, Ctrl 4, Meta 8.
std::string modifiers(int parameter) {
  if (parameter < 2 || parameter > 16) return "";
  const int bits = parameter - 1;
  std::string out;
  if (bits & 1) out += "Shift+";
  if (bits & 2) out += "Alt+";
  if (bits & 4) out += "Ctrl+";
  if (bits & 8) out += "Meta+";
  return out;
}

std::string_view letterKey(char final) {
  switch (final) {
    case 'A':
      return "Up";
    case 'B':
      return "Down";
    case 'C':
      return "Right";
    case 'D':
      return "Left";
    case 'E':
      return "Begin";
    case 'F':
      return "End";
    case 'H':
      return "Home";
    case 'P':
      return "F1";
    case 'Q':
      return "F2";
    case 'R':
      return "F3";
    case 'S':
      return "F4";
    default:
      return "";
  }
}

// ESC [ number ~, as the VT220 numbered its editing and function keys.
std::string_view tildeKey(int number) {
  static const std::map<int, std::string_view> keys = {
      {1, "Home"}, {2, "Insert"}, {3, "Delete"}, {4, "End"},  {5, "PageUp"}, {6, "PageDown"},
      {7, "Home"}, {8, "End"},    {11, "F1"},    {12, "F2"},  {13, "F3"},    {14, "F4"},
      {15, "F5"},  {17, "F6"},    {18, "F7"},    {19, "F8"},  {20, "F9"},    {21, "F10"},
      {23, "F11"}, {24, "F12"},   {25, "F13"},   {26, "F14"}, {28, "F15"},   {29, "F16"},
      {31, "F17"}, {32, "F18"},   {33, "F19"},   {34, "F20"}};
  const auto it = keys.find(number);
  return it == keys.end() ? std::string_view() : it->second;
}

std::string unknownSequence(Bytes sequence) {
  std::string out = "Esc ";
  for (const std::uint8_t byte : sequence.subspan(1)) {
    out += byte >= 0x20 && byte < 0x7F ? std::string(1, static_cast<char>(byte)) : hexByte(byte);
  }
  return out;
}

// The numbers of a parameter string "1;5": absent ones are 1, as the terminals mean them.
std::array<int, 2> parameters(std::string_view text) {
  std::array<int, 2> out{1, 1};
  std::size_t index = 0;
  int value = 0;
  bool any = false;
  for (const char c : text) {
    if (c == ';' || c == ':') {
      if (index < out.size() && any) out[index] = value;
      ++index;
      value = 0;
      any = false;
    } else if (c >= '0' && c <= '9' && value < 10000) {
      value = value * 10 + (c - '0');
      any = true;
    }
  }
  if (index < out.size() && any) out[index] = value;
  return out;
}

// ESC [ parameters intermediates final.
std::optional<Key> controlSequence(Bytes bytes, bool more) {
  std::size_t at = 2;
  // The Linux console's F1 to F5: ESC [ [ A to E.
  if (bytes.size() > at && bytes[at] == '[') {
    if (bytes.size() == at + 1) {
      if (more) return std::nullopt;
      return Key{2, "Alt+'['"};
    }
    const std::uint8_t final = bytes[at + 1];
    if (final >= 'A' && final <= 'E')
      return Key{4, std::string(1, 'F').append(std::to_string(final - 'A' + 1))};
    return Key{4, unknownSequence(bytes.first(4))};
  }
  while (at < bytes.size() && at < kLongestSequence && bytes[at] >= 0x20 && bytes[at] <= 0x3F) {
    ++at;
  }
  if (at == kLongestSequence) return Key{at, unknownSequence(bytes.first(at))};
  if (at == bytes.size()) {
    if (more) return std::nullopt;
    if (at == 2) return Key{2, "Alt+'['"};
    return Key{at, unknownSequence(bytes.first(at))};
  }
  const std::uint8_t final = bytes[at];
  const std::size_t length = at + 1;
  if (final < 0x40 || final > 0x7E) return Key{length, unknownSequence(bytes.first(length))};
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()) + 2, at - 2);
  const std::array<int, 2> p = parameters(text);
  std::string_view name;
  int modifier = p[1];
  if (final == '~') {
    name = tildeKey(p[0]);
  } else if (final == 'Z') {
    return Key{length, "Shift+Tab"};
  } else {
    name = letterKey(static_cast<char>(final));
    // ESC [ 5 A as well as ESC [ 1 ; 5 A, as older terminals send it.
    if (text.find(';') == std::string_view::npos && p[0] > 1) modifier = p[0];
  }
  if (name.empty()) return Key{length, unknownSequence(bytes.first(length))};
  return Key{length, modifiers(modifier) + std::string(name)};
}

// ESC O final: the cursor and F1 to F4 keys in the terminal's application mode.
std::optional<Key> singleShift(Bytes bytes, bool more) {
  if (bytes.size() == 2) {
    if (more) return std::nullopt;
    return Key{2, "Alt+'O'"};
  }
  // ESC O 5 P: the modifier before the final, as some terminals send it.
  std::size_t at = 2;
  int modifier = 1;
  if (bytes[at] >= '1' && bytes[at] <= '9') {
    modifier = bytes[at] - '0';
    ++at;
    if (at == bytes.size()) {
      if (more) return std::nullopt;
      return Key{at, unknownSequence(bytes.first(at))};
    }
  }
  const auto final = static_cast<char>(bytes[at]);
  if (final == 'M') return Key{at + 1, modifiers(modifier) + "Enter"};
  const std::string_view name = letterKey(final);
  if (name.empty()) return Key{at + 1, unknownSequence(bytes.first(at + 1))};
  return Key{at + 1, modifiers(modifier) + std::string(name)};
}

std::string singleByte(std::uint8_t byte) {
  switch (byte) {
    case '\r':
    case '\n':  // what the terminal makes of Enter unless told otherwise
      return "Enter";
    case kEsc:
      return "Esc";
    case '\t':
      return "Tab";
    case 0x7F:
    case 0x08:
      return "Backspace";
    case ' ':
      return "Space";
    default:
      break;
  }
  if (byte > 0x20 && byte < 0x7F) return std::string{'\'', static_cast<char>(byte), '\''};
  return hexByte(byte);
}

// Bytes after a lead byte, 0 for a byte that leads no character.
std::size_t continuations(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

char32_t codePoint(Bytes sequence) {
  const std::size_t more = sequence.size() - 1;
  char32_t value = sequence[0] & (0x7F >> (more + 1));
  for (std::size_t i = 1; i < sequence.size(); ++i) value = (value << 6) | (sequence[i] & 0x3F);
  return value;
}

std::optional<Key> utf8Character(Bytes bytes, bool more) {
  const std::size_t need = continuations(bytes[0]);
  if (need == 0) return Key{1, hexByte(bytes[0])};
  for (std::size_t i = 1; i <= need; ++i) {
    if (i == bytes.size()) {
      if (more) return std::nullopt;
      return Key{1, hexByte(bytes[0])};
    }
    if ((bytes[i] & 0xC0) != 0x80) return Key{1, hexByte(bytes[0])};
  }
  const Bytes sequence = bytes.first(need + 1);
  const char32_t c = codePoint(sequence);
  // Overlong forms, surrogates, code points past Unicode and the C1 controls are no
  // characters to show.
  const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < smallest[need] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    return Key{1, hexByte(bytes[0])};
  }
  if (c < 0xA0) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return Key{sequence.size(), buffer};
  }
  std::string quoted = "'";
  quoted.append(reinterpret_cast<const char*>(sequence.data()), sequence.size()) += '\'';
  return Key{sequence.size(), quoted};
}

}  // namespace

std::optional<Key> decodeKey(Bytes bytes, bool more) {
  if (bytes.empty()) return std::nullopt;
  const std::uint8_t first = bytes[0];
  if (first >= 0x80) return utf8Character(bytes, more);
  if (first != kEsc) return Key{1, singleByte(first)};
  if (bytes.size() == 1) {
    if (more) return std::nullopt;
    return Key{1, "Esc"};
  }
  if (bytes[1] == '[') return controlSequence(bytes, more);
  if (bytes[1] == 'O') return singleShift(bytes, more);
  // ESC before a key is how terminals send it with Alt.
  const std::optional<Key> key = decodeKey(bytes.subspan(1), more);
  if (!key) return std::nullopt;
  return Key{key->length + 1, "Alt+" + key->name};
}

std::string onScreen(const std::string& name) {
  static const std::map<char32_t, std::uint8_t> codes = [] {
    std::map<char32_t, std::uint8_t> out;
    for (int code = 1; code < 255; ++code) {
      out.emplace(intro::cp437ToUnicode(static_cast<std::uint8_t>(code)),
                  static_cast<std::uint8_t>(code));
    }
    return out;
  }();
  std::string out;
  const Bytes bytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t more = bytes[i] < 0x80 ? 0 : continuations(bytes[i]);
    const std::size_t length = std::min(more + 1, bytes.size() - i);
    const char32_t c = length == 1 ? bytes[i] : codePoint(bytes.subspan(i, length));
    if (const auto it = codes.find(c); c >= 0x80 && it != codes.end()) {
      out += static_cast<char>(it->second);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
      out += buffer;
    }
    i += length;
  }
  // A character the screen does not have is named by its code alone, not in quotes.
  if (out.size() > 2 && out.front() == '\'' && out.back() == '\'' && out.compare(1, 2, "U+") == 0) {
    out = out.substr(1, out.size() - 2);
  }
  return out;
}

}  // namespace demo
