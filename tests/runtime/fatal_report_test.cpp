#include "runtime/fatal_report.h"

#include <gtest/gtest.h>

namespace intro {
namespace {

TEST(FatalReport, TextAndPlacement) {
  EXPECT_EQ(fatalErrorReportText({53, 512}), "Error 53  at pgm-ctr: 512 ");
  EXPECT_EQ(fatalErrorReportText({258, 512}), "Error 258 ");
  EXPECT_EQ(fatalErrorReportText({9, 0}), "Error 9  at pgm-ctr: 0 ");

  TextScreen s;
  s.setScreenMode(0, 0, 0);
  s.setColors(15, 1);
  s.locate(24, 80);
  s.printText("x");  // pendingWrap: the report's line end scrolls twice
  writeFatalErrorReport(s, {53, 512});
  EXPECT_EQ(s.cursor().row, 24);
  EXPECT_EQ(s.cell(24, 1), (ScreenCell{'E', 0x07}));
  EXPECT_EQ(s.cell(22, 80).character, 'x');
  EXPECT_EQ(s.cell(23, 5).attribute, 0x07);  // scrolled in with the report's colours
}

}  // namespace
}  // namespace intro
