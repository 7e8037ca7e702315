#include "runtime/fatal_report.h"

namespace intro {
namespace {
// Appended piece by piece: GCC 12 misreads `" " + std::to_string(n)` at -O3 as an
// overlapping copy (-Wrestrict).
void appendNumberText(std::string& text, long long n) {
  text += ' ';
  text += std::to_string(n);
  text += ' ';
}
}  // namespace

std::string fatalErrorReportText(RunError error) {
  std::string text = "Error";
  appendNumberText(text, error.number);
  if (error.showsPosition()) {
    text += " at pgm-ctr:";
    appendNumberText(text, error.position);
  }
  return text;
}

std::string fatalErrorReportLine(RunError error) {
  std::string text = fatalErrorReportText(error);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void writeFatalErrorReport(TextScreen& screen, RunError error) {
  screen.setCurrentAttribute(TextScreen::kDefaultAttribute);
  screen.endLine();
  screen.printText(fatalErrorReportText(error));
}

}  // namespace intro
