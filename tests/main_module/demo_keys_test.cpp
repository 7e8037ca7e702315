/*
 * Pins down how the first key is cut from a run of terminal input and named. decodeKey gets the
 * unread bytes and whether more may still come: with true an unfinished sequence gives no key,
 * with false the same bytes must give one. The key's length is what a caller consumes, and
 * onScreen turns its UTF-8 name into the bytes of the screen's code page.
 */
#include <gtest/gtest.h>

#include <string>

#include "main_module/key_names.h"

namespace demo {
namespace {

// The span only points into the string. A temporary made for the argument lives to the end of the
// full expression, so a decoded key must not refer to these bytes afterwards.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A modifier parameter is one more than the sum of Shift 1, Alt 2 and Ctrl 4, so "1;5C" is 5 - 1 =
// 4, Ctrl+Right. Invalid UTF-8 consumes only its first byte: 0xC3 before "(" has length 1, and the
// "(" is left as the next key.
TEST(DemoKeys, NamesWholeSequences) {
  struct Case {
    const char* bytes;
    std::size_t length;
    const char* name;
  };
  // Each row with a second key after it, which must stay unread.
  const Case cases[] = {
      {"\r", 1, "Enter"},
      {"\n", 1, "Enter"},
      {"\t", 1, "Tab"},
      {"\x7f", 1, "Backspace"},
      {"\x08", 1, "Backspace"},
      {" ", 1, "Space"},
      {"k", 1, "'k'"},
      {"\x01", 1, "0x01"},
      {"\x1b[A", 3, "Up"},
      {"\x1b[B", 3, "Down"},
      {"\x1b[C", 3, "Right"},
      {"\x1b[D", 3, "Left"},
      {"\x1bOA", 3, "Up"},
      {"\x1b[H", 3, "Home"},
      {"\x1b[F", 3, "End"},
      {"\x1b[1~", 4, "Home"},
      {"\x1b[2~", 4, "Insert"},
      {"\x1b[3~", 4, "Delete"},
      {"\x1b[4~", 4, "End"},
      {"\x1b[5~", 4, "PageUp"},
      {"\x1b[6~", 4, "PageDown"},
      {"\x1bOP", 3, "F1"},
      {"\x1bOS", 3, "F4"},
      {"\x1b[11~", 5, "F1"},
      {"\x1b[15~", 5, "F5"},
      {"\x1b[17~", 5, "F6"},
      {"\x1b[24~", 5, "F12"},
      {"\x1b[[A", 4, "F1"},
      {"\x1b[[E", 4, "F5"},
      {"\x1b[1;2A", 6, "Shift+Up"},
      {"\x1b[1;5C", 6, "Ctrl+Right"},
      {"\x1b[1;3P", 6, "Alt+F1"},
      {"\x1b[3;5~", 6, "Ctrl+Delete"},
      {"\x1b[5A", 4, "Ctrl+Up"},
      {"\x1bO2Q", 4, "Shift+F2"},
      {"\x1b[Z", 3, "Shift+Tab"},
      {"\x1bOM", 3, "Enter"},
      {"\x1b[99~", 5, "Esc [99~"},
      {"\x1b[200~", 6, "Esc [200~"},
      {"\x1bx", 2, "Alt+'x'"},
      {"\x1b\x1b[A", 4, "Alt+Up"},
      {"\xc3\xa9", 2, "'\xc3\xa9'"},
      {"\xe2\x82\xac", 3, "'\xe2\x82\xac'"},
      {"\xf0\x9f\x98\x80", 4, "'\xf0\x9f\x98\x80'"},
      {"\xc2\x85", 2, "U+0085"},
      {"\xc3(", 1, "0xC3"},
      {"\xc0\xaf", 1, "0xC0"},
      {"\xff", 1, "0xFF"},
      {"\x1b\xc3\xa9", 3, "Alt+'\xc3\xa9'"},
  };
  for (const Case& c : cases) {
    const std::string bytes = std::string(c.bytes) + "q";
    const std::optional<Key> key = decodeKey(bytesOf(bytes), true);
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(key->length, c.length) << c.name;
    EXPECT_EQ(key->name, c.name) << c.length;
  }
}

// With nothing more to come, a bare "[" after the escape is read as Alt+'[', while one with
// parameters is shown as it came.
TEST(DemoKeys, WaitsForTheRestOfASequenceAndNamesWhatCameWhenNoneFollows) {
  struct Case {
    const char* bytes;
    const char* name;  // once no more bytes come
  };
  const Case cases[] = {
      {"\x1b", "Esc"},        {"\x1b[", "Alt+'['"},  {"\x1bO", "Alt+'O'"},
      {"\x1b[1;", "Esc [1;"}, {"\x1b[[", "Alt+'['"}, {"\xc3", "0xC3"},
      {"\xe2\x82", "0xE2"},   {"\x1bO5", "Esc O5"},  {"\x1b\x1b", "Alt+Esc"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(decodeKey(bytesOf(c.bytes), true)) << c.name;
    const std::optional<Key> key = decodeKey(bytesOf(c.bytes), false);
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(key->name, c.name);
  }
}

// These 102 bytes never reach a final byte. A key must come out even though more input may follow,
// or the reader would wait and buffer without end.
TEST(DemoKeys, AnEndlessSequenceIsCut) {
  const std::string endless = "\x1b[" + std::string(100, '1');
  const std::optional<Key> key = decodeKey(bytesOf(endless), true);
  ASSERT_TRUE(key);
  EXPECT_LE(key->length, 32u);
}

// U+00E9 has a place in the code page and becomes the single byte 0x82. The euro sign has none, so
// its number replaces the character and its quotes.
TEST(DemoKeys, ShowsNamesInTheScreensCodePage) {
  struct Case {
    const char* name;
    const char* shown;
  };
  const Case cases[] = {
      {"Up", "Up"},
      {"'\xc3\xa9'", "'\x82'"},
      {"Alt+'\xc3\xab'", "Alt+'\x89'"},
      {"'\xe2\x94\x80'", "'\xc4'"},
      {"'\xe2\x82\xac'", "U+20AC"},
  };
  for (const Case& c : cases) EXPECT_EQ(onScreen(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace demo
