#include "steps/article_shape.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "steps/article.h"
#include "steps/article_file.h"

namespace intro {
namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kEndOfText = 0x1A;
// Slot 0 is never written: one line fewer than the slots.
constexpr int kArticleLimit = static_cast<int>(std::tuple_size_v<ArticleLines>) - 1;

std::span<const std::uint8_t> textPart(std::span<const std::uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), kEndOfText);
  return bytes.first(static_cast<std::size_t>(end - bytes.begin()));
}

bool textByte(std::uint8_t byte) {
  switch (byte) {
    case 0x07:  // BEL, which an article may ring
    case 0x09:
    case kLf:
    case 0x0C:
    case kCr:
    case 0x1B:
      return true;
    default:
      return byte >= 0x20;
  }
}

// Bytes after the lead byte of a UTF-8 sequence, or -1 for a byte that leads none.
int continuationCount(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

bool isUtf8(std::span<const std::uint8_t> text) {
  bool sequences = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] < 0x80) continue;
    const int more = continuationCount(text[i]);
    if (more < 0 || static_cast<std::size_t>(more) >= text.size() - i) return false;
    for (std::size_t k = 1; k <= static_cast<std::size_t>(more); ++k) {
      if ((text[i + k] & 0xC0) != 0x80) return false;
    }
    i += static_cast<std::size_t>(more);
    sequences = true;
  }
  return sequences;
}

bool asciiLetter(std::uint8_t b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// Windows-1252's curly quotes and dashes, which stand beside letters as code page 437's
// letters there (æ Æ ô ö ò û ù) seldom do in Dutch.
bool windowsQuote(std::uint8_t b) {
  return b >= 0x91 && b <= 0x97;
}

// "één" in Latin-1 shows as "ΘΘn" in code page 437: accented letters where code page 437
// keeps Greek letters and signs, and few of its own letters, lines and blocks.
bool isLatin1(std::span<const std::uint8_t> text) {
  std::size_t latin = 0;
  std::size_t cp437 = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t b = text[i];
    if (b < 0x80) continue;
    const bool besideLetter =
        (i > 0 && asciiLetter(text[i - 1])) || (i + 1 < text.size() && asciiLetter(text[i + 1]));
    if (b >= 0xDF && besideLetter) {
      ++latin;
    } else if ((b <= 0xA5 && !windowsQuote(b) && besideLetter) || (b >= 0xB0 && b <= 0xDF)) {
      ++cp437;
    }
  }
  return latin > cp437;
}

// The article's own bytes as the one file of a file system, so that its lines are
// counted by the very reader the intro uses.
class BytesFile final : public InputFile {
 public:
  explicit BytesFile(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
  ReadResult read(std::span<std::uint8_t> into) override {
    const std::size_t n = std::min(into.size(), rest_.size());
    std::copy_n(rest_.begin(), n, into.begin());
    rest_ = rest_.subspan(n);
    return {n, {}};
  }

 private:
  std::span<const std::uint8_t> rest_;
};

class BytesFileSystem final : public FileSystem {
 public:
  explicit BytesFileSystem(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  OpenResult openForReading(std::string_view) override {
    return {std::make_unique<BytesFile>(bytes_), {}};
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

int linesAsRead(std::span<const std::uint8_t> text) {
  BytesFileSystem files(text);
  FileServices io(files);
  io.openInput("R2.ASC", kArticleFileNumber);
  int lines = 0;
  while (lines <= kArticleLimit && !io.atEnd(kArticleFileNumber)) {
    io.readLine(kArticleFileNumber);
    ++lines;
  }
  return lines;
}

}  // namespace

ArticleShape examineArticle(std::span<const std::uint8_t> bytes) {
  const std::span<const std::uint8_t> text = textPart(bytes);
  ArticleShape shape;
  std::size_t line = 0;
  bool lineOpen = false;
  bool afterCr = false;  // also through the LF bytes that follow a CR
  for (const std::uint8_t byte : text) {
    if (!textByte(byte)) shape.text = false;
    if (byte == kLf) {
      if (!afterCr) {
        shape.lfLineEnds = true;
        ++shape.editorLines;
        line = 0;
        lineOpen = false;
      }
      continue;
    }
    afterCr = false;
    if (byte == kCr) {
      ++shape.editorLines;
      line = 0;
      lineOpen = false;
      afterCr = true;
      continue;
    }
    lineOpen = true;
    shape.longestLine = std::max(shape.longestLine, ++line);
  }
  if (lineOpen) ++shape.editorLines;
  shape.utf8 = isUtf8(text);
  shape.latin1 = !shape.utf8 && isLatin1(text);
  shape.linesRead = linesAsRead(text);
  return shape;
}

bool linesCutMadeTooMany(const ArticleShape& shape) {
  return shape.editorLines <= kArticleLimit && shape.linesRead > kArticleLimit;
}

std::string articleAdvice(const ArticleShape& shape) {
  if (!shape.text) return {};
  struct Finding {
    std::string found;
    std::string_view consequence;  // said when it is the only finding
  };
  std::vector<Finding> findings;
  if (shape.lfLineEnds) findings.push_back({"LF line ends", "not CR LF"});
  if (shape.utf8) findings.push_back({"UTF-8", "not CP437"});
  if (shape.latin1) findings.push_back({"Latin-1", "not CP437"});
  const bool longLine = shape.longestLine >= kMaxLineBytes;
  if (longLine)
    findings.push_back({"a " + std::to_string(shape.longestLine) + "-byte line", "cut at 255"});
  if (findings.empty()) return {};
  // Short enough that the common cases, alone or LF with UTF-8, fit an 80-column line
  // after the program's name.
  std::string advice = "R2.ASC: ";
  for (std::size_t i = 0; i < findings.size(); ++i) advice += (i ? ", " : "") + findings[i].found;
  if (findings.size() == 1) advice += ", " + std::string(findings[0].consequence);
  // A filter each, so that one pipe does both: iconv -f UTF-8 -t CP437 R2.ASC | unix2dos.
  const std::string_view from = shape.utf8 ? "UTF-8" : shape.latin1 ? "LATIN1" : "";
  if (!from.empty()) {
    advice += "; convert: iconv -f " + std::string(from) + " -t CP437";
    if (shape.lfLineEnds) advice += " | unix2dos";
  } else if (shape.lfLineEnds) {
    advice += "; convert: unix2dos";
  }
  if (longLine) advice += "; split long lines";
  return advice;
}

}  // namespace intro
