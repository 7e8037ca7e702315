/*
 * Paints the title screen in layers on one 80 by 25 text screen. Later layers overwrite earlier
 * ones, so the order of calls in drawIntroScreen matters. The helpers share the cursor and colours
 * of rt.screen: some pieces start where the previous one ended, and a colour pair holds until the
 * next setColors. They run their drawing and waits inside rt.step, under a position from pos.
 */
#include "steps/intro_screen.h"

#include <array>
#include <string>
#include <string_view>

#include "steps/window.h"

namespace intro {
namespace {

constexpr std::string_view kTitle = " KOR Merelblad Nr. 7 ";
constexpr std::string_view kStatus =
    "Deze diskette is gecontroleerd:  McAfee (v. 8.7V95) SCAN: No Viruses Found";
constexpr std::string_view kCopyright = "(C) KOR Merelblad. Alle rechten voorbehouden.";
constexpr std::string_view kArticleWindow = "14,68,03,22,14,14,S";
// The notice text fills columns 29 to 53 and rows 10 to 15, just within the 28, 54, 09 and 16
// given here, so move the two together.
constexpr std::string_view kNoticeWindow = "28,54,09,16,15,1,S";
// Padded to the notice window's inner width; line 5 holds the code page 437 letter 0x89.
constexpr std::array<std::string_view, 6> kNotice = {
    "Deze programmadiskette en",
    "alle programma's daarop  ",
    "zijn auteursrechtelijk   ",
    "beschermd. Het maken van ",
    "kopie\x89"
    "n voor anderen is  ",
    "illegaal en strafbaar.   ",
};

static_assert(kTitle.size() == 21 && kStatus.size() == 74 && kCopyright.size() == 45);
// The cast matters where char is signed: there the byte 0x89 reads as -119 and would not equal
// 137.
static_assert(kNotice[4].size() == 25 && static_cast<unsigned char>(kNotice[4][5]) == 0x89);

constexpr char kFullBlock = '\xDB';
constexpr char kSingleBar = '\xB3';
constexpr int kRevealSteps = 8;

std::string spaces(std::size_t n) {
  return std::string(n, ' ');
}

void flagBands(Runtime& rt) {
  TextScreen& s = rt.screen;
  // Written from wherever the cursor is; only the 640 spaces of each band place them.
  rt.step(pos::kIntroRedBand, [&] {
    s.setColors(0, 12);
    // 640 spaces are eight rows of 80, so the three bands fill rows 1 to 24 when the cursor starts
    // at the top left.
    s.printText(spaces(640));
  });
  rt.step(pos::kIntroGreyBand, [&] {
    s.setColors(0, 15);
    s.printText(spaces(640));
  });
  rt.step(pos::kIntroBlueBand, [&] {
    s.setColors(0, 9);
    s.printText(spaces(640));
  });
}

void titleBar(Runtime& rt) {
  TextScreen& s = rt.screen;
  rt.step(pos::kIntroTitleLeftBlock, [&] {
    s.setColors(1, 0);
    s.locate(1, 1);
    s.printText(std::string(1, kFullBlock));
  });
  rt.step(pos::kIntroTitleBar, [&] {
    s.setColors(0, 15);
    // No locate: the block just printed left the cursor in column 2, so 78 spaces reach column 79.
    s.printText(spaces(78));
  });
  rt.step(pos::kIntroTitle, [&] {
    s.locate(1, 31);
    s.setColors(0, 15);
    s.printText(kTitle);
    s.endLine();
  });
  rt.step(pos::kIntroTitleRightBlock, [&] {
    s.setColors(1, 0);
    s.locate(1, 80);
    s.printText(std::string(1, kFullBlock));
  });
}

void sideBorder(Runtime& rt) {
  TextScreen& s = rt.screen;
  rt.step(pos::kIntroBorderColours, [&] { s.setColors(11, 0); });
  for (int r = 2; r <= 24; ++r) {
    rt.step(pos::kIntroBorderRow, [&] {
      s.locate(r, 1);
      s.printText(std::string(1, kSingleBar));
      s.locate(r, 80);
      s.printText(std::string(1, kSingleBar));
    });
  }
}

void statusBar(Runtime& rt) {
  TextScreen& s = rt.screen;
  rt.step(pos::kIntroStatusLeftBlock, [&] {
    s.setColors(1, 0);
    s.locate(25, 1);
    s.printText(std::string(1, kFullBlock));
  });
  rt.step(pos::kIntroStatusBar, [&] {
    s.setColors(0, 15);
    s.printText(spaces(78));
  });
  // Lands in the bottom-right cell: the cursor waits in pendingWrap, nothing scrolls.
  rt.step(pos::kIntroStatusRightBlock, [&] {
    s.setColors(1, 0);
    s.printText(std::string(1, kFullBlock));
  });
  rt.step(pos::kIntroStatusText, [&] {
    s.setColors(0, 15);
    // The cursor still waits in the bottom-right corner, so it must be moved first; the 74
    // characters then end in column 77, inside the bar.
    s.locate(25, 4);
    s.printText(kStatus);
  });
}

void revealArticle(Runtime& rt, const ArticleLines& lines) {
  TextScreen& s = rt.screen;
  rt.step(pos::kIntroRevealColours, [&] { s.setColors(15, 14); });
  for (int k = 1; k <= kRevealSteps; ++k) {
    rt.step(pos::kIntroRevealUpper, [&] {
      s.locate(3 + k, 16);
      s.printText(lines[static_cast<std::size_t>(k)]);
      s.endLine();
    });
    rt.step(pos::kIntroRevealLower, [&] {
      s.locate(20 - k, 16);
      s.printText(lines[static_cast<std::size_t>(17 - k)]);
      s.endLine();
    });
    rt.step(pos::kIntroRevealWait, [&] { rt.delaySeconds(0.03); });
  }
}

void copyrightLine(Runtime& rt) {
  TextScreen& s = rt.screen;
  rt.step(pos::kIntroBlankRow, [&] {
    s.setColors(14, 14);
    // Row 20 directly follows the last article line, on row 19; the 51 spaces reach column 66.
    s.locate(20, 16);
    s.printText(spaces(51));
  });
  rt.step(pos::kIntroCopyright, [&] {
    s.locate(21, 16);
    s.printText(kCopyright);
  });
}

void noticeText(Runtime& rt) {
  TextScreen& s = rt.screen;
  rt.step(pos::kIntroNoticeColours, [&] { s.setColors(15, 1); });
  for (int i = 1; i <= static_cast<int>(kNotice.size()); ++i) {
    rt.step(pos::kIntroNoticeLine, [&] {
      s.locate(9 + i, 29);
      s.printText(kNotice[static_cast<std::size_t>(i - 1)]);
      s.endLine();
    });
  }
}

}  // namespace

void drawIntroScreen(Runtime& rt, const ArticleLines& lines) {
  rt.step(pos::kIntroTextMode, [&] { rt.screen.setScreenMode(0, 0, 0, 0); });
  flagBands(rt);
  titleBar(rt);
  sideBorder(rt);
  statusBar(rt);
  rt.step(pos::kIntroFirstWait, [&] { rt.delaySeconds(1); });
  drawWindow(rt, kArticleWindow);
  revealArticle(rt, lines);
  copyrightLine(rt);
  rt.step(pos::kIntroSecondWait, [&] { rt.delaySeconds(1); });
  drawWindow(rt, kNoticeWindow);
  noticeText(rt);
  // The notice window belongs on the screen the moment it is drawn: what follows (the
  // main module opened, checked and loaded) takes as long as the module is large.
  rt.present(FrameKind::finished);
}

}  // namespace intro
