#pragma once
// What an article file looks like next to the text the intro expects (CR LF line ends,
// code page 437, lines under 255 bytes), for one line of advice once the run is over.
// The article is still read by the DOS rules (article_file.h); this only tells the user
// why the screen shows what it shows, and how to convert the file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace intro {

struct ArticleShape {
  // No control byte but BEL, TAB, LF, FF, CR and ESC (no NUL above all), as tools tell
  // a text file from data; only a text file gets advice.
  bool text = true;
  // Some LF ends a line for an editor where no CR does: the intro reads on across it.
  bool lfLineEnds = false;
  // UTF-8 text: at least one multi-byte sequence (the byte order mark is one) and no byte
  // above 0x7F outside a well-formed sequence.
  bool utf8 = false;
  // The longest line as an editor shows it (ended by CR LF, CR or LF), in bytes.
  std::size_t longestLine = 0;
  // Lines as an editor counts them, and as the intro reads them (counted up to 21).
  int editorLines = 0;
  int linesRead = 0;
  // Latin-1 or Windows-1252 text: not UTF-8, and more accented letters in those code
  // pages' places (0xDF to 0xFF beside an ASCII letter, where code page 437 has Greek
  // letters and signs) than in code page 437's own (0x80 to 0xA5) and its lines and
  // blocks together.
  bool latin1 = false;
};

// The text up to its first 0x1A, as the intro sees it; bytes after it are never looked at.
ArticleShape examineArticle(std::span<const std::uint8_t> bytes);

// One line, without program name or newline, saying what was found and how to convert
// the file (unix2dos, iconv -f UTF-8 -t CP437, iconv -f LATIN1 -t CP437); empty when the file is as
// the intro expects it, or is no text at all.
std::string articleAdvice(const ArticleShape& shape);

// True when the article has no more than 20 lines for an editor but more than 20 as the
// intro reads them: a line of 255 bytes or more was cut into several (with LF line
// ends, the whole text is such a line).
bool linesCutMadeTooMany(const ArticleShape& shape);

}  // namespace intro
