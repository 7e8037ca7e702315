#pragma once
// What a run-time error means for the run it ended: one line of plain English that goes
// to standard error after the report itself, naming the file and the directory concerned
// and what to do about it.
//
// One table holds a sentence for every number the program can raise. A number may have
// a more exact sentence for one step of the program (53 while reading the article is
// another matter than 53 at the hand-over); the step is known from the error's code
// position. The manual page's ERRORS section shows the same table.

#include <span>
#include <string>
#include <string_view>

#include "runtime/run_error.h"
#include "steps/module_header.h"

namespace intro {

// Where a sentence applies, from the most general to the most exact.
enum class ErrorStep {
  any,          // wherever the number is raised
  files,        // opening or reading R2.ASC or MAIN.TBC
  article,      // reading the article R2.ASC
  module,       // the hand-over to MAIN.TBC
  foreignCode,  // the hand-over, when MAIN.TBC holds code for another system
  cutLines,     // reading the article, when a line cut at 255 bytes made more than 20
  directory,    // opening R2.ASC or MAIN.TBC, when the name is a directory
};

// The row of the numbers the table does not hold.
inline constexpr ErrorNumber kAnyOtherError = -1;

// A sentence may name {file} (R2.ASC or MAIN.TBC, by the step), {dir} (the directory
// the run worked in), {step} (what the program was doing, "while drawing the title
// screen"), {found} (what the module check found, in the words of intro-module inspect)
// and {number}.
struct ErrorMeaning {
  ErrorNumber number;
  ErrorStep step;
  std::string_view sentence;
};

// Every row, ordered by number, the general row of a number before its exact ones; the
// row of kAnyOtherError last.
std::span<const ErrorMeaning> errorMeanings();

// How the manual names a row's step: "" for any, "at the hand-over" and so on.
std::string_view errorStepLabel(ErrorStep step);

struct ErrorContext {
  std::string directory;                        // where the run looked for its files
  ModuleFault moduleFault = ModuleFault::none;  // what a look at MAIN.TBC found, if anything
  bool fileIsDirectory = false;                 // the file of the failing step is a directory
  bool articleLinesCut = false;                 // see linesCutMadeTooMany (article_shape.h)
  // The disk that is one file the run played from ("issue.img"), "" for a directory: the
  // advice to give -C DIR names a directory on it instead ("-C issue.img:/DIR").
  std::string diskFile = {};
};

// The step an error was raised in, from its code position (any when it is none of
// the file steps).
ErrorStep errorStepOf(RunError error);

// The line for `error`: the most exact row of its number for its step, with the
// placeholders filled in. No program name, no newline; control characters of the
// directory's name are shown as "?", so that no name can act on the terminal.
std::string explainError(RunError error, const ErrorContext& context);

}  // namespace intro
