/*
 * Works out which SGR bytes take the terminal from one rendition to another, and which cells look
 * the same. An attribute becomes a Pen; a change between two pens is priced as a full reset and as
 * a list of differences, and the shorter form is written. Counting and writing run through the
 * same code, chosen by whether a string is given, so the price matches the bytes sent. Blank cells
 * are reduced to what shows, so that pens differing only in unseen ways compare equal.
 */
#include "render/pen.h"

#include <array>

#include "render/cp437.h"
#include "render/monochrome.h"

namespace intro {
namespace {

// The tag sits above the 24 colour bits: brown becomes 0x1AA5500, which no default, ANSI or
// indexed value can equal.
TermColor rgbColor(Rgb c) {
  return kRgbColor | (c.r << 16) | (c.g << 8) | c.b;
}

TermColor colorOf(int pcColor, ColorDepth depth) {
  switch (depth) {
    case ColorDepth::truecolor:
      return rgbColor(vgaColor(pcColor));
    case ColorDepth::xterm256:
      return kIndexedColor | xterm256Index(vgaColor(pcColor));
    case ColorDepth::ansi16:
      // PC colour 12, bright red, gives 1 + 8 = 9.
      return ansiColorNumber(pcColor & 7) + (pcColor >= 8 ? 8 : 0);
    case ColorDepth::ansi8:
      return ansiColorNumber(pcColor & 7);
    case ColorDepth::none:
    case ColorDepth::monochrome:
      break;
  }
  return kDefaultColor;
}

Pen monochromePen(std::uint8_t attribute) {
  const MonochromeLook look = monochromeLook(attribute);
  Pen pen;
  pen.invisible = look.invisible;
  pen.reverse = look.reverse;
  pen.bold = look.bright;
  pen.underline = look.underline;
  pen.blink = look.blink;
  return pen;
}

// Builds SGR parameters, or only counts their bytes: the scheduler in the renderer
// compares many candidate sequences and keeps one, so counting must not allocate.
class Parameters {
 public:
  // With a null `out` nothing is written and only the length grows.
  explicit Parameters(std::string* out) : out_(out) {}
  void add(int value) {
    separator();
    number(value);
  }
  void color(TermColor c, bool background) {
    separator();
    if (c == kDefaultColor) {
      number(background ? 49 : 39);
    } else if (c >= kRgbColor) {
      number(background ? 48 : 38);
      text(";2;");
      number((c >> 16) & 0xFF);
      text(";");
      number((c >> 8) & 0xFF);
      text(";");
      number(c & 0xFF);
    } else if (c >= kIndexedColor) {
      number(background ? 48 : 38);
      text(";5;");
      number(c & 0xFF);
    } else {
      // Colour 9 is written as 91 for a foreground and 101 for a background.
      number((c < 8 ? (background ? 40 : 30) : (background ? 100 : 90)) + (c & 7));
    }
  }
  int length() const { return length_; }

 private:
  void separator() {
    if (any_) text(";");
    any_ = true;
  }
  void text(std::string_view s) {
    length_ += static_cast<int>(s.size());
    if (out_) *out_ += s;
  }
  void number(int v) {
    // Every SGR number is below 1000: codes up to 107, colour components up to 255.
    if (!out_) {
      length_ += v < 10 ? 1 : v < 100 ? 2 : 3;
      return;
    }
    // Digits come out lowest first, so they are stored here and appended in reverse.
    char digits[12];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    length_ += n;
    if (out_) {
      while (n > 0) *out_ += digits[--n];
    }
  }

  std::string* out_;
  int length_ = 0;
  bool any_ = false;
};

struct Flag {
  bool Pen::*member;
  int on;
  int off;
};
// The reset, the delta and onlyAdds all loop over this table, so a flag added to Pen needs a row
// here to reach the terminal.
constexpr std::array<Flag, 5> kFlags{{{&Pen::bold, 1, 22},
                                      {&Pen::underline, 4, 24},
                                      {&Pen::blink, 5, 25},
                                      {&Pen::reverse, 7, 27},
                                      {&Pen::invisible, 8, 28}}};

// "0" and everything `to` has beyond the defaults; a lone reset is written as ESC [ m.
int resetParameters(const Pen& to, std::string* out) {
  Parameters p(out);
  const Pen plain;
  if (to == plain) return 0;
  p.add(0);
  if (to.foreground != kDefaultColor) p.color(to.foreground, false);
  if (to.background != kDefaultColor) p.color(to.background, true);
  for (const Flag& f : kFlags) {
    if (to.*f.member) p.add(f.on);
  }
  return p.length();
}

// Equal pens would give no parameters, and ESC [ m is a reset, so changePen returns before calling
// this when nothing differs.
int deltaParameters(const Pen& from, const Pen& to, std::string* out) {
  Parameters p(out);
  if (from.foreground != to.foreground) p.color(to.foreground, false);
  if (from.background != to.background) p.color(to.background, true);
  for (const Flag& f : kFlags) {
    if (from.*f.member != to.*f.member) p.add(to.*f.member ? f.on : f.off);
  }
  return p.length();
}

// Whether going from `from` to `to` switches nothing off: no colour back to the default
// and no rendition dropped.
bool onlyAdds(const Pen& from, const Pen& to) {
  // A colour replaced by another colour passes; only a return to the default, which needs 39 or
  // 49, counts as switching off.
  if (from.foreground != to.foreground && to.foreground == kDefaultColor) return false;
  if (from.background != to.background && to.background == kDefaultColor) return false;
  for (const Flag& f : kFlags) {
    if (from.*f.member && !(to.*f.member)) return false;
  }
  return true;
}

}  // namespace

Pen penFor(std::uint8_t attribute, ColorDepth depth) {
  if (depth == ColorDepth::monochrome) return monochromePen(attribute);
  Pen pen;
  pen.blink = (attribute & 0x80) != 0;
  if (depth == ColorDepth::none) return pen;
  pen.foreground = colorOf(attribute & 0x0F, depth);
  pen.background = colorOf((attribute >> 4) & 0x07, depth);
  if (depth == ColorDepth::ansi8) pen.bold = (attribute & 0x08) != 0;
  return pen;
}

int changePen(const std::optional<Pen>& from, const Pen& to, std::string* out,
              TerminalControls controls) {
  if (from && *from == to) return 0;
  const int reset = resetParameters(to, nullptr);
  // An unknown starting pen leaves only the reset, since there is nothing to compare with.
  const bool canDelta = from && (controls.renditionOff || onlyAdds(*from, to));
  // A tie goes to the reset: it also clears anything the terminal might hold that the
  // pen does not describe.
  const bool delta = canDelta && deltaParameters(*from, to, nullptr) < reset;
  const int length = delta ? deltaParameters(*from, to, nullptr) : reset;
  if (out) {
    *out += control::kCsi;
    if (delta) {
      deltaParameters(*from, to, out);
    } else {
      resetParameters(to, out);
    }
    *out += control::kGraphicRendition;
  }
  // Counts ESC [ and the final m too. From colour 7 on 0 to 7 on 4, the delta 44 beats the reset
  // 0;37;44, so the result is 2 + 1 + 2 = 5.
  return static_cast<int>(control::kCsi.size()) + 1 + length;
}

Pen penForBlanks(const std::optional<Pen>& from, TermColor background, TerminalControls controls) {
  const Pen plain = backgroundPen(background);
  if (!from) return plain;
  if (from->background == background && from->blankShowsOnlyBackground()) return *from;
  // Foreground, bold and blink may stay because they do not show on a space; underline and reverse
  // would, so they are cleared.
  Pen kept = *from;
  kept.background = background;
  kept.underline = false;
  kept.reverse = false;
  // From colour 1 on 4 to background 2, keeping the foreground costs 5 bytes (42) against 7
  // (0;42). To the default background, the plain pen wins with 3 bytes against 5 (49). A tie goes
  // to the plain pen.
  return changePen(from, kept, nullptr, controls) < changePen(from, plain, nullptr, controls)
             ? kept
             : plain;
}

CellLook lookOf(std::uint8_t code, const Pen& pen) {
  const bool space = cp437ToUnicode(code) == U' ';
  // A concealed glyph counts as a blank only without underline and reverse; with either, it keeps
  // its code and its whole pen.
  if ((space || pen.invisible) && pen.blankShowsOnlyBackground()) {
    return CellLook{0x20, backgroundPen(pen.background)};
  }
  return CellLook{space ? std::uint8_t{0x20} : code, pen};
}

// Only the background can carry over; an underline or reverse in the pen leaves no mark on erased
// cells.
CellLook erasedLook(const Pen& pen, bool backColorErase) {
  return CellLook{0x20, backgroundPen(backColorErase ? pen.background : kDefaultColor)};
}

}  // namespace intro
