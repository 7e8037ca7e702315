/*
 * Checks the examination of an article's bytes, which finds its line ends, character set and line
 * lengths, and the one-line advice made from that. examineArticle turns bytes into an
 * ArticleShape, which articleAdvice and linesCutMadeTooMany then judge. Two line counts run
 * through the tables: the lines an editor would show, and the lines the program's reader would
 * make of the same bytes. They differ when LF stands alone or a line is too long for the reader.
 */
#include "steps/article_shape.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace intro {
namespace {

// The span only points into the string, so the string must outlive it; the callers pass a table
// row's bytes, which last for the whole test.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Gives n * (width + end.size()) bytes, with a line end after the last line too.
std::string lines(int n, const std::string& end, std::size_t width = 10) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(width, 'a') + end;
  return out;
}

// For the reader only a CR ends a line, and a line is cut at 255 bytes. Three LF lines are
// therefore 3 in an editor but 1 when read, and 20 LF lines of 254 bytes make 5100 bytes, read as
// 20 pieces of 255. Reading stops counting at 21: 19 short lines plus 600 bytes would be 19 + 3 =
// 22. The longest line is measured in bytes, so "caf\xC3\xA9" counts 5.
TEST(ArticleShape, TellsLineEndsCharacterSetAndLongLines) {
  struct Case {
    const char* what;
    // A std::string, because one row contains a NUL byte; it passes its length of 5, as a C string
    // would end at the NUL.
    std::string bytes;
    bool lf;
    bool utf8;
    std::size_t longest;
    int editorLines;
    int linesRead;
    // Defaults to true so that only the two rows of binary data have to spell it out.
    bool text = true;
  };
  const Case cases[] = {
      {"CR LF, code page 437", "Een\r\nTw\x82\r\n", false, false, 3, 2, 2},
      {"empty", "", false, false, 0, 0, 0},
      {"LF line ends", "one\ntwo\nthree\n", true, false, 5, 3, 1},
      {"a last line without line end", "one\ntwo", true, false, 3, 2, 1},
      {"CR alone", "one\rtwo\r", false, false, 3, 2, 2},
      {"extra LF after CR LF are skipped, not line ends", "one\r\n\n\ntwo", false, false, 3, 2, 2},
      {"one stray LF among CR LF", "one\r\ntw\no\r\n", true, false, 3, 3, 2},
      {"UTF-8", "caf\xC3\xA9\r\n", false, true, 5, 1, 1},
      {"UTF-8 of three and four bytes", "\xE2\x94\x80 \xF0\x9F\x98\x80\r\n", false, true, 8, 1, 1},
      {"the UTF-8 byte order mark", "\xEF\xBB\xBFplain\r\n", false, true, 8, 1, 1},
      {"code page 437 that is no UTF-8", "\x82\xC4\xC4\xB3\r\n", false, false, 4, 1, 1},
      {"a lead byte without its continuation", "caf\xC3", false, false, 4, 1, 1},
      {"an overlong encoding", "\xC0\xAF\r\n", false, false, 2, 1, 1},
      {"only what comes before 0x1A", "one\r\n\x1A\xC3\xA9\nmore\n", false, false, 3, 1, 1},
      {"a line of 300 bytes", std::string(300, 'x') + "\r\n", false, false, 300, 1, 2},
      {"a line of 255 bytes is cut before its CR", std::string(255, 'x') + "\r\n", false, false,
       255, 1, 2},
      {"20 LF lines of 254 bytes", lines(20, "\n", 254), true, false, 254, 20, 20},
      {"20 CR LF lines with one of 600 bytes", lines(19, "\r\n") + std::string(600, 'x'), false,
       false, 600, 20, 21},
      {"40 lines", lines(40, "\r\n"), false, false, 10, 40, 21},
      {"data with NUL bytes", std::string("a\0\nb\n", 5), true, false, 2, 2, 1, false},
      {"data with other control bytes", "a\x01\x02\nb\n", true, false, 3, 2, 1, false},
      {"a bell, a tab, a form feed and an escape are text", "a\a\t\f\x1b\r\n", false, false, 5, 1,
       1},
  };
  for (const Case& c : cases) {
    const ArticleShape shape = examineArticle(bytesOf(c.bytes));
    EXPECT_EQ(shape.text, c.text) << c.what;
    EXPECT_EQ(shape.lfLineEnds, c.lf) << c.what;
    EXPECT_EQ(shape.utf8, c.utf8) << c.what;
    EXPECT_EQ(shape.longestLine, c.longest) << c.what;
    EXPECT_EQ(shape.editorLines, c.editorLines) << c.what;
    EXPECT_EQ(shape.linesRead, c.linesRead) << c.what;
  }
}

// Shapes are given directly here, without bytes. A single problem is explained in full ("not CR
// LF", "cut at 255"); several are listed in short form. The character set is converted before the
// line ends, and splitting long lines comes last. Data that isn't text gets no advice, even with
// LF line ends and a 300-byte line.
TEST(ArticleShape, AdvisesHowToConvert) {
  struct Case {
    const char* what;
    ArticleShape shape;
    const char* advice;
  };
  // The numbers are the longest line, the editor's lines and the lines read: 16 LF lines of 60
  // bytes make 976 bytes, which are read as 4 pieces of at most 255. A seventh value, where given,
  // is latin1.
  const Case cases[] = {
      {"as expected", {true, false, false, 80, 16, 16}, ""},
      {"no text", {false, true, false, 300, 1, 21}, ""},
      {"LF line ends",
       {true, true, false, 60, 16, 4},
       "R2.ASC: LF line ends, not CR LF; convert: unix2dos"},
      {"UTF-8",
       {true, false, true, 60, 16, 16},
       "R2.ASC: UTF-8, not CP437; convert: iconv -f UTF-8 -t CP437"},
      {"a long line",
       {true, false, false, 300, 3, 5},
       "R2.ASC: a 300-byte line, cut at 255; split long lines"},
      {"LF and UTF-8",
       {true, true, true, 60, 16, 4},
       "R2.ASC: LF line ends, UTF-8; convert: iconv -f UTF-8 -t CP437 | unix2dos"},
      {"LF and a long line",
       {true, true, false, 300, 16, 4},
       "R2.ASC: LF line ends, a 300-byte line; convert: unix2dos; split long lines"},
      {"all three",
       {true, true, true, 400, 16, 21},
       "R2.ASC: LF line ends, UTF-8, a 400-byte line; convert: iconv -f UTF-8 -t CP437 | "
       "unix2dos; split long lines"},
      {"Latin-1",
       {true, false, false, 60, 16, 16, true},
       "R2.ASC: Latin-1, not CP437; convert: iconv -f LATIN1 -t CP437"},
      {"LF and Latin-1",
       {true, true, false, 60, 16, 4, true},
       "R2.ASC: LF line ends, Latin-1; convert: iconv -f LATIN1 -t CP437 | unix2dos"},
  };
  // The common cases fit an 80-column line after the program's name.
  const std::string_view fits[] = {"LF line ends", "UTF-8", "a long line", "LF and UTF-8"};
  // Only the cases named in fits are held to the width. The tightest is "LF and UTF-8": 7
  // characters of prefix and 72 of advice make 79.
  for (const Case& c : cases) {
    for (const std::string_view what : fits) {
      // One side is a string_view, so this compares the characters and not the pointers.
      if (what == c.what) {
        EXPECT_LE(std::string("intro: ").size() + articleAdvice(c.shape).size(), 80u) << c.what;
      }
    }
  }
  for (const Case& c : cases) EXPECT_EQ(articleAdvice(c.shape), c.advice) << c.what;
}

// Dutch in Latin-1 or Windows-1252 ("één", "ruïne", "café") against code page 437's own
// letters, its frames, and the Greek letters and signs where Latin-1 keeps its letters.
TEST(ArticleShape, TellsLatin1FromCodePage437) {
  // Some literals are split where the next letter is also a hex digit: "\xE7" followed directly by
  // an a would be read as one longer escape.
  const struct {
    const char* what;
    std::string bytes;
    bool latin1;
  } cases[] = {
      {"Latin-1 Dutch",
       "\xE9\xE9n ru\xEFne, caf\xE9 en \xE7"
       "a\r\n",
       true},
      {"Windows-1252 quotes beside Latin-1",
       "\x93"
       "Caf\xE9 \xE9\xE9n\x94 zei hij\r\n",
       true},
      {"code page 437 Dutch", "\x82\x82n ru\x8Bne, caf\x82\r\n", false},
      {"code page 437 frames", "\xC9\xCD\xCD\xBB caf\xE9 \xBA\r\n\xC8\xCD\xCD\xBC\r\n", false},
      {"code page 437 signs apart from letters", "20\xF8 en \xE3 = 3.14, \xF1 5\r\n", false},
      {"plain ASCII", "geen accenten\r\n", false},
      {"UTF-8 is not Latin-1", "caf\xC3\xA9\r\n", false},
  };
  for (const auto& c : cases) {
    const ArticleShape shape = examineArticle(
        std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()));
    EXPECT_EQ(shape.latin1, c.latin1) << c.what;
  }
}

// More than 20 lines read is blamed on cutting only if the editor's count is within 20. The LF row
// has 20 * 300 = 6000 bytes, more than 21 pieces of 255, and counts as cut; 21 short lines are too
// many in their own right and don't.
TEST(ArticleShape, KnowsWhenCutLinesMadeTooMany) {
  struct Case {
    const char* what;
    std::string bytes;
    bool cut;
  };
  const Case cases[] = {
      {"20 lines, one of 600 bytes", lines(19, "\r\n") + std::string(600, 'x'), true},
      {"21 short lines", lines(21, "\r\n"), false},
      {"LF text of 6000 bytes in 20 lines", lines(20, "\n", 299), true},
      {"the sample's 16 lines", lines(16, "\r\n", 60), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(linesCutMadeTooMany(examineArticle(bytesOf(c.bytes))), c.cut) << c.what;
  }
}

}  // namespace
}  // namespace intro
