#pragma once
// The report that ends the program after an untrapped error: "Error 53  at pgm-ctr: 512 "
// written at the start of the row below the cursor in light grey on black.

#include <string>

#include "runtime/run_error.h"
#include "runtime/text_screen.h"

namespace intro {

// The report's bytes; numbers from 256 up carry no position ("Error 258 ").
std::string fatalErrorReportText(RunError error);
// The same report as one line of text, without the trailing blank the screen gets.
std::string fatalErrorReportLine(RunError error);

// Writes the report onto the screen with the screen's wrap and scroll rules.
void writeFatalErrorReport(TextScreen& screen, RunError error);

}  // namespace intro
