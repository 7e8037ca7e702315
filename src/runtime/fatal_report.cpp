#include "runtime/fatal_report.h"

namespace intro {
namespace {
std::string numberText(long long n) { return " " + std::to_string(n) + " "; }
}  // namespace

std::string fatalErrorReportText(RunError error) {
  std::string text = "Error" + numberText(error.number);
  if (error.showsPosition()) text += " at pgm-ctr:" + numberText(error.position);
  return text;
}

void writeFatalErrorReport(TextScreen& screen, RunError error) {
  screen.setCurrentAttribute(TextScreen::kDefaultAttribute);
  screen.endLine();
  screen.printText(fatalErrorReportText(error));
}

}  // namespace intro
