/*
 * Pins the exact sentence explainError gives for an error number, the step it came from and the
 * context of the run, and holds the errorMeanings() table to two other sources. One test gathers
 * the numbers that the I/O mapping, the module checks and a hand-kept list yield, and looks each
 * up in the table. The last test renders the table as docs/intro.1 words it and compares row by
 * row, so a changed sentence, number, step label or row order must be changed in the manual too.
 * The helpers before it bring roff text and table placeholders to the same plain form.
 */
#include "steps/error_explanation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "runtime/file_system.h"
#include "steps/article.h"
#include "steps/hand_over.h"
#include "steps/intro_screen.h"

namespace intro {
namespace {

// A context without a recorded module fault; the members not given keep their defaults. With it,
// 206 at kModuleStart gets the general wording "its check failed".
const ErrorContext kIn{"/media/disk", ModuleFault::none};

// Same directory, but with the fault a module check recorded. That fault supplies the reason in
// brackets: ModuleFault::magic gives (magic is not "rz").
ErrorContext found(ModuleFault fault) {
  return ErrorContext{"/media/disk", fault};
}

TEST(ErrorExplanation, SaysWhatEachErrorMeansForThisRun) {
  struct Case {
    RunError error;
    ErrorContext context;
    const char* line;
  };
  // The number alone does not choose the sentence. Error 53 reads differently at kArticleOpen,
  // kModuleOpen and kIntroRedBand, and 206 at kModuleStart speaks of code for another system with
  // codeNotStartable but of a failed check with none. Error 75 changes again when the context's
  // third member is true: the path is then plainly called a directory, where kIn leaves several
  // causes open. Likewise the fourth member turns the advice of error 9 from shortening the
  // article to breaking its long lines.
  const Case cases[] = {
      {{53, pos::kArticleOpen},
       kIn,
       "R2.ASC was not found in /media/disk; run the intro in the magazine's directory or give "
       "-C DIR"},
      {{53, pos::kModuleOpen},
       kIn,
       "MAIN.TBC was not found in /media/disk, so there is no main module to start; copy the "
       "magazine's main module there"},
      {{206, pos::kModuleHeader},
       found(ModuleFault::magic),
       "MAIN.TBC in /media/disk is no main module the intro can start (magic is not \"rz\"); "
       "intro-module inspect MAIN.TBC shows what its header holds"},
      {{206, pos::kModuleText},
       found(ModuleFault::truncatedText),
       "MAIN.TBC in /media/disk is no main module the intro can start (file ends within the "
       "text constants); intro-module inspect MAIN.TBC shows what its header holds"},
      {{206, pos::kModuleStart},
       found(ModuleFault::codeNotStartable),
       "MAIN.TBC in /media/disk holds code for another system (a real magazine disk's module is "
       "such a case), which this one cannot start; --no-handover plays the intro without it"},
      {{206, pos::kModuleStart},
       kIn,
       "MAIN.TBC in /media/disk is no main module the intro can start (its check failed); "
       "intro-module inspect MAIN.TBC shows what its header holds"},
      {{205, pos::kModuleHeader},
       found(ModuleFault::runtimeRevision),
       "MAIN.TBC in /media/disk was built for another run-time (run-time revision is not 0x0110 "
       "0x41); build it for revision 0x0110 0x41, and see intro-module inspect MAIN.TBC"},
      {{204, pos::kModuleHeader},
       found(ModuleFault::coprocessor),
       "MAIN.TBC in /media/disk needs a numeric coprocessor and none is present; see "
       "intro-module inspect MAIN.TBC"},
      {{203, pos::kModuleHeader},
       found(ModuleFault::signature),
       "MAIN.TBC in /media/disk was built for another hand-over block (shared-block signature is "
       "not 0x0464); build it for this intro's block, and see intro-module inspect MAIN.TBC"},
      {{258, pos::kModuleHeader},
       found(ModuleFault::memory),
       "MAIN.TBC in /media/disk needs more memory than this machine has available; free memory, "
       "and see intro-module inspect MAIN.TBC for what it asks"},
      {{5, pos::kModuleCode},
       found(ModuleFault::truncatedCode),
       "MAIN.TBC in /media/disk ends before the code and data its header announces (file ends "
       "within the code); copy it again from the magazine's disk, and see intro-module inspect "
       "MAIN.TBC"},
      {{7, pos::kModuleStart},
       kIn,
       "there was no room to place the data of MAIN.TBC from /media/disk or to start it; free "
       "memory or file descriptors (ulimit -n) and run the intro again"},
      {{9, pos::kArticleStore},
       kIn,
       "R2.ASC in /media/disk has more than the 20 lines the intro can hold; shorten the "
       "article to 20 lines"},
      {{9, pos::kArticleStore},
       ErrorContext{"/media/disk", ModuleFault::none, false, true},
       "R2.ASC in /media/disk has a line of 255 bytes or more, which the intro cuts into lines "
       "of its own, more than the 20 it can hold; break the long lines"},
      {{75, pos::kArticleOpen},
       ErrorContext{"/media/disk", ModuleFault::none, true, false},
       "R2.ASC in /media/disk is a directory, not a file; put the magazine's R2.ASC in its place, "
       "or give -C DIR for the magazine's directory"},
      {{75, pos::kModuleOpen},
       ErrorContext{"/media/disk", ModuleFault::none, true, false},
       "MAIN.TBC in /media/disk is a directory, not a file; put the magazine's MAIN.TBC in its "
       "place, or give -C DIR for the magazine's directory"},
      {{75, pos::kArticleOpen},
       kIn,
       "R2.ASC in /media/disk cannot be read: access is denied, or it is a directory or a "
       "terminal; make it a readable file (chmod a+r R2.ASC)"},
      {{75, pos::kModuleOpen},
       kIn,
       "MAIN.TBC in /media/disk cannot be read: access is denied, or it is a directory or a "
       "terminal; make it a readable file (chmod a+r MAIN.TBC)"},
      {{72, pos::kArticleRead},
       kIn,
       "R2.ASC in /media/disk could not be read: the disk reported a read error; copy the "
       "magazine to a sound disk"},
      {{71, pos::kModuleOpen},
       kIn,
       "the drive holding MAIN.TBC in /media/disk is not ready (its medium or device is gone); "
       "put the disk back or copy the magazine to a local directory"},
      {{5, pos::kIntroRedBand},
       kIn,
       "an argument was outside its range while drawing the title screen, which the intro's own "
       "values never cause; please report it"},
      {{9, pos::kIntroNoticeLine},
       kIn,
       "an array index was out of range while drawing the title screen; please report it"},
      {{7, pos::kArticleOpen},
       kIn,
       "the machine ran out of memory while reading the article; close other programs and run "
       "the intro again"},
      {{53, pos::kIntroRedBand},
       kIn,
       "error 53 while drawing the title screen is none this program raises; please report it"},
      {{201, 0x0100},
       kIn,
       "error 201 while setting up the display is none this program raises; please report it"},
      {{53, pos::kArticleOpen},
       ErrorContext{"/tmp/\x1b]0;owned\x07", ModuleFault::none},
       "R2.ASC was not found in /tmp/?]0;owned?; run the intro in the magazine's directory or "
       "give -C DIR"},
      // On a disk that is one file, the directory to name is one on it.
      {{53, pos::kArticleOpen},
       ErrorContext{"issue.img:/KORMB7", ModuleFault::none, false, false, "issue.img"},
       "R2.ASC was not found in issue.img:/KORMB7; run the intro in the magazine's directory or "
       "give -C issue.img:/DIR"},
  };
  // Sentences are compared in full, so rewording one means editing its case. In the case whose
  // directory holds control characters, ESC and BEL each come out as '?' while the printable rest
  // stays, which keeps the escape sequence out of the message.
  for (const Case& c : cases) {
    EXPECT_EQ(explainError(c.error, c.context), c.line)
        << "error " << c.error.number << " at " << c.error.position;
  }
}

// Every number a service, a file or a module check can raise has a sentence of its own.
TEST(ErrorExplanation, EveryNumberTheProgramRaisesHasARow) {
  // This list is kept by hand: a number newly raised by a service has to be added here, or the
  // test will not ask for its row.
  std::set<ErrorNumber> raised = {err::kIllegalFunctionCall,
                                  err::kOverflow,
                                  err::kOutOfMemory,
                                  err::kSubscriptOutOfRange,
                                  err::kDivisionByZero,
                                  err::kOutOfStringSpace,
                                  err::kStringTooLong,
                                  err::kNoResume,
                                  err::kResumeWithoutError,
                                  err::kDeviceFault,
                                  err::kBadFileNumber,
                                  err::kFileNotFound,
                                  err::kFileAlreadyOpen,
                                  err::kInputPastEnd,
                                  err::kPathAccessError,
                                  err::kPathNotFound,
                                  err::kModuleNotFit,
                                  err::kModuleRevision,
                                  err::kModuleNeedsCoprocessor,
                                  err::kModuleSignature,
                                  err::kModuleTooBig};
  // Runs the codes 0 to 63 through the mapping twice, once as operating system errors and once as
  // critical ones, because the same code can map differently: os(2) is a missing file, critical(2)
  // a drive that is not ready. The set folds the many codes that share a number.
  for (int code = 0; code < 64; ++code) {
    raised.insert(errorNumberFor(IoFailure::os(code)));
    raised.insert(errorNumberFor(IoFailure::critical(code)));
  }
  // Starts at 1 to pass over the value for no fault, and ends at codeNotStartable. An enumerator
  // declared after that one is not visited until this bound is moved.
  for (int fault = 1; fault <= static_cast<int>(ModuleFault::codeNotStartable); ++fault) {
    raised.insert(errorNumberOf(static_cast<ModuleFault>(fault)));
  }
  // The lookup is by exact number, so the kAnyOtherError row does not make up for a missing one.
  // It goes one way only: a row for a number that nothing here raises passes unnoticed.
  std::set<ErrorNumber> inTable;
  for (const ErrorMeaning& row : errorMeanings()) inTable.insert(row.number);
  for (const ErrorNumber n : raised) EXPECT_TRUE(inTable.contains(n)) << "error " << n;
}

// The manual's ERRORS section: ".TP", ".B" with the number and the step, then the
// sentence, its placeholders in italics and upper case.
std::string manualText(const std::string& roff) {
  // Undoes just the two escapes the section's text needs; another escape is copied with its
  // backslash and would then show up as a difference from the table. For example, "\fB\-C\fR
  // \fIDIR\fR" becomes "-C DIR".
  std::string out;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    // compare() clips the length at the end of the string, so a lone backslash in last place is
    // matched against nothing beyond it and is copied.
    if (roff.compare(i, 2, "\\-") == 0) {
      out += '-';
      ++i;
    } else if (roff.compare(i, 2, "\\f") == 0) {
      // Two steps here and one from the loop skip the three characters of a font change. Fonts
      // named by more than one letter would leave characters behind.
      i += 2;  // \fB, \fI, \fR, \fP
    } else {
      out += roff[i];
    }
  }
  return out;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

Rows manualErrors() {
  // The macro must expand to a string literal, since it is joined to the path at compile time. If
  // the file does not open, both loops below end at once and the result is empty, which the
  // caller's size check reports.
  std::ifstream in(INTRO_SOURCE_DIR "/docs/intro.1");
  std::string line;
  // Stops after consuming the heading itself, so the next loop begins with the first line of the
  // section.
  while (std::getline(in, line) && line != ".SH ERRORS") {
  }
  Rows rows;
  std::string label;
  // The next .SH heading ends the section; other sections may use .TP and .B without being taken
  // for errors.
  while (std::getline(in, line) && line.rfind(".SH", 0) != 0) {
    // An empty label means that no entry is open. Text after .TP or .PP is therefore dropped until
    // a .B line opens the next entry, which keeps introductory and closing paragraphs out of the
    // rows.
    if (line == ".TP" || line == ".PP") {
      label.clear();
    } else if (line.rfind(".B ", 0) == 0 && label.empty()) {
      label = manualText(line.substr(3));
      // A label with spaces is quoted in roff. The last character is removed along with the
      // opening quote, on the assumption that it is the closing one.
      if (label.size() >= 2 && label.front() == '"') label = label.substr(1, label.size() - 2);
      // The row is added before its sentence is read, so an entry without text still counts and
      // fails the comparison instead of vanishing.
      rows.emplace_back(label, "");
    } else if (!label.empty() && !line.empty()) {
      // A label that is not empty implies that a row was added, so back() is valid. Any line that
      // reaches this branch counts as text, a second .B line included, so fonts inside a sentence
      // have to be set with \f escapes.
      std::string& text = rows.back().second;
      // The manual may break a sentence over several lines; one space joins them, as roff does
      // when it fills a paragraph.
      if (!text.empty()) text += ' ';
      text += manualText(line);
    }
  }
  return rows;
}

// Placeholders become their names in upper case: {file} is FILE.
std::string asInManual(std::string_view sentence) {
  std::string out;
  bool inside = false;
  for (const char c : sentence) {
    if (c == '{' || c == '}') {
      // The brace itself is dropped, and its kind switches the upper-casing on or off.
      inside = c == '{';
    } else {
      // The shift is right for the letters a to z only: 'f' (102) becomes 102 - 97 + 65 = 70, 'F'.
      // A digit or underscore in a placeholder name would turn into another character.
      out += inside ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return out;
}

TEST(ErrorExplanation, TheManualShowsTheSameTable) {
  Rows fromCode;
  for (const ErrorMeaning& row : errorMeanings()) {
    // Builds the label the manual prints after .B: the number or "other", then a comma and the
    // step's label. A step whose label is empty leaves the number alone.
    std::string label = row.number == kAnyOtherError ? "other" : std::to_string(row.number);
    if (!errorStepLabel(row.step).empty()) label += ", " + std::string(errorStepLabel(row.step));
    fromCode.emplace_back(label, asInManual(row.sentence));
  }
  const Rows fromManual = manualErrors();
  // The complete expected section goes into the failure message as roff, so that it can be pasted
  // into the manual. Its hyphens are not escaped, which manualText accepts as well.
  std::ostringstream roff;
  for (const auto& [label, text] : fromCode) {
    roff << ".TP\n.B \"" << label << "\"\n" << text << "\n";
  }
  // Fatal on purpose: the loop below indexes both lists by the same i and would run past the end
  // of a shorter one.
  ASSERT_EQ(fromManual.size(), fromCode.size()) << "the manual's rows, in roff:\n" << roff.str();
  for (std::size_t i = 0; i < fromCode.size(); ++i) {
    EXPECT_EQ(fromManual[i], fromCode[i]) << "row " << i << "; the manual's rows, in roff:\n"
                                          << roff.str();
  }
}

}  // namespace
}  // namespace intro
