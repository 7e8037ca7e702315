/*
 * Turns a fatal run-time error into one sentence that says what went wrong, in which file or step,
 * and what to do about it. explainError takes the step from the error's code position, narrows it
 * with what the context knows, picks a table row by number and step, and fills in the row's
 * placeholders. The order of the table matters: rows for one number run from general to exact, and
 * the fallback stands last. The step found first is kept beside the narrowed one, because "a
 * directory" alone does not tell which file was meant.
 */
#include "steps/error_explanation.h"

#include <array>

#include "steps/article.h"
#include "steps/hand_over.h"

namespace intro {
namespace {

using enum ErrorStep;

// Numbers the intro's own values never cause say so and ask for a report: they point to
// a fault of this program, not of the disk.
constexpr std::array kMeanings = {
    ErrorMeaning{err::kIllegalFunctionCall, any,
                 "an argument was outside its range {step}, which the intro's own values never "
                 "cause; please report it"},
    ErrorMeaning{err::kIllegalFunctionCall, module,
                 "{file} in {dir} ends before the code and data its header announces ({found}); "
                 "copy it again from the magazine's disk, and see intro-module inspect {file}"},
    ErrorMeaning{err::kOverflow, any,
                 "a number overflowed {step}, which the intro's own values never cause; please "
                 "report it"},
    ErrorMeaning{err::kOutOfMemory, any,
                 "the machine ran out of memory {step}; close other programs and run the intro "
                 "again"},
    ErrorMeaning{err::kOutOfMemory, module,
                 "there was no room to place the data of {file} from {dir} or to start it; free "
                 "memory or file descriptors (ulimit -n) and run the intro again"},
    ErrorMeaning{err::kSubscriptOutOfRange, any,
                 "an array index was out of range {step}; please report it"},
    ErrorMeaning{err::kSubscriptOutOfRange, article,
                 "{file} in {dir} has more than the 20 lines the intro can hold; shorten the "
                 "article to 20 lines"},
    ErrorMeaning{err::kSubscriptOutOfRange, cutLines,
                 "{file} in {dir} has a line of 255 bytes or more, which the intro cuts into "
                 "lines of its own, more than the 20 it can hold; break the long lines"},
    ErrorMeaning{err::kDivisionByZero, any,
                 "a division by zero {step}, which the intro's own values never cause; please "
                 "report it"},
    ErrorMeaning{err::kOutOfStringSpace, any,
                 "no memory was left for text {step}; close other programs and run the intro "
                 "again"},
    ErrorMeaning{err::kStringTooLong, any,
                 "a text grew longer than 32767 bytes {step}; please report it"},
    ErrorMeaning{err::kNoResume, any,
                 "the program reached its end inside its own error handler; please report it"},
    ErrorMeaning{err::kResumeWithoutError, any,
                 "the program resumed with no error to resume from {step}; please report it"},
    ErrorMeaning{err::kOutOfPaper, files,
                 "the device holding {file} in {dir} says it is out of paper, so it is no disk; "
                 "run the intro in the magazine's directory or give -C DIR"},
    ErrorMeaning{err::kDeviceFault, any, "a device failed {step}; please report it"},
    ErrorMeaning{err::kDeviceFault, files,
                 "{file} in {dir} could not be opened or read, for a reason that has no number "
                 "of its own; make it an ordinary readable file"},
    ErrorMeaning{err::kBadFileNumber, any,
                 "the program used a file it had not opened {step}; please report it"},
    ErrorMeaning{err::kFileNotFound, article,
                 "{file} was not found in {dir}; run the intro in the magazine's directory or "
                 "give -C DIR"},
    ErrorMeaning{err::kFileNotFound, module,
                 "{file} was not found in {dir}, so there is no main module to start; copy the "
                 "magazine's main module there"},
    ErrorMeaning{err::kFileAlreadyOpen, any,
                 "the program opened a file that was already open {step}; please report it"},
    ErrorMeaning{err::kDeviceIoError, files,
                 "the disk holding {file} in {dir} reported a general failure; copy the "
                 "magazine to a sound disk"},
    ErrorMeaning{err::kInputPastEnd, files,
                 "reading went past the end of {file} in {dir}, which the intro never does; "
                 "please report it"},
    ErrorMeaning{err::kTooManyFiles, files,
                 "too many files were open to open {file} in {dir}; close some, or raise the "
                 "limit with ulimit -n"},
    ErrorMeaning{err::kPermissionDenied, files,
                 "the disk holding {file} in {dir} refused the access as write-protected; copy "
                 "the magazine to a disk that allows it"},
    ErrorMeaning{err::kDiskNotReady, files,
                 "the drive holding {file} in {dir} is not ready (its medium or device is "
                 "gone); put the disk back or copy the magazine to a local directory"},
    ErrorMeaning{err::kDiskMediaError, files,
                 "{file} in {dir} could not be read: the disk reported a read error; copy the "
                 "magazine to a sound disk"},
    ErrorMeaning{err::kRenameAcrossDisks, files,
                 "{file} in {dir} is on another device than the program expected; copy the "
                 "magazine into one directory"},
    ErrorMeaning{err::kPathAccessError, files,
                 "{file} in {dir} cannot be read: access is denied, or it is a directory or a "
                 "terminal; make it a readable file (chmod a+r {file})"},
    ErrorMeaning{err::kPathAccessError, directory,
                 "{file} in {dir} is a directory, not a file; put the magazine's {file} in its "
                 "place, or give -C DIR for the magazine's directory"},
    ErrorMeaning{err::kPathNotFound, files,
                 "the name {file} does not lead to a file in {dir} (a part of the path is no "
                 "directory, or it is too long or loops); run the intro in the magazine's "
                 "directory or give -C DIR"},
    ErrorMeaning{err::kModuleSignature, module,
                 "{file} in {dir} was built for another hand-over block ({found}); build it for "
                 "this intro's block, and see intro-module inspect {file}"},
    ErrorMeaning{err::kModuleNeedsCoprocessor, module,
                 "{file} in {dir} needs a numeric coprocessor and none is present; see "
                 "intro-module inspect {file}"},
    ErrorMeaning{err::kModuleRevision, module,
                 "{file} in {dir} was built for another run-time ({found}); build it for "
                 "revision 0x0110 0x41, and see intro-module inspect {file}"},
    ErrorMeaning{err::kModuleNotFit, module,
                 "{file} in {dir} is no main module the intro can start ({found}); "
                 "intro-module inspect {file} shows what its header holds"},
    ErrorMeaning{err::kModuleNotFit, foreignCode,
                 "{file} in {dir} holds code for another system (a real magazine disk's module "
                 "is such a case), which this one cannot start; --no-handover plays the intro "
                 "without it"},
    ErrorMeaning{err::kModuleTooBig, module,
                 "{file} in {dir} needs more memory than this machine has available; free "
                 "memory, and see intro-module inspect {file} for what it asks"},
    ErrorMeaning{kAnyOtherError, any,
                 "error {number} {step} is none this program raises; please report it"},
};

// Each module owns 256 positions, so `first` must be the lowest of its range. With 0x0200 the
// range runs to 0x02FF: the article's store step at 0x0220 is inside, the first window position
// 0x0300 is not.
bool within(CodePosition position, CodePosition first) {
  return position >= first && position < first + 0x100;
}

// The words are phrased to continue a table sentence at its {step}, as in "an array index was out
// of range while drawing a window". A position outside the five ranges still gets words that fit.
std::string_view stepWords(CodePosition position) {
  if (within(position, 0x0100)) return "while setting up the display";
  if (within(position, pos::kArticleOpen)) return "while reading the article";
  if (within(position, 0x0300)) return "while drawing a window";
  if (within(position, 0x0400)) return "while drawing the title screen";
  if (within(position, pos::kModuleOpen)) return "at the hand-over";
  return "in the program";
}

// Not symmetric: `row` is the scope a table row claims, `step` is what the error was narrowed to.
// A general row also covers the narrower steps, so an error without an exact row still finds one.
// A files row does not cover `any`: number 62 raised while drawing a window matches no row and
// ends at the fallback.
bool applies(ErrorStep row, ErrorStep step) {
  switch (row) {
    case any:
      return true;
    case files:
      return step == article || step == module || step == foreignCode || step == cutLines ||
             step == directory;
    case module:
      return step == module || step == foreignCode;
    case article:
      return step == article || step == cutLines;
    case foreignCode:
    case cutLines:
    case directory:
      return row == step;
  }
  return false;
}

// The exact rows come after the general ones, so the last that applies is the best.
const ErrorMeaning& meaningFor(ErrorNumber number, ErrorStep step) {
  // Starts from the fallback, so an unmatched number still gets a sentence; that row must
  // therefore stay last in the table. For number 9 with cutLines the any, article and cutLines
  // rows all apply in turn, and the last one wins. A general row placed after an exact one would
  // hide it.
  const ErrorMeaning* best = &kMeanings.back();
  for (const ErrorMeaning& row : kMeanings) {
    if (row.number == number && applies(row.step, step)) best = &row;
  }
  return *best;
}

// Keeps the explanation on one line and free of control sequences when a directory name holds a
// newline or an escape byte. Bytes from 0x80 up pass unchanged, so names in UTF-8 stay readable.
std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Where char is signed, a byte such as 0xC3 would be negative, compare as below 0x20 and turn
    // into '?'.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return out;
}

// The directory step says what the file turned out to be, not which one it is, so `where` decides
// then: a directory found while opening the article still gives "R2.ASC". The last answer serves
// steps that have no file, since filled asks for a name even when the sentence uses none.
std::string fileOf(ErrorStep step, ErrorStep where) {
  if (step == directory) step = where;
  if (step == article || step == cutLines) return "R2.ASC";
  if (step == module || step == foreignCode) return moduleFileName("MAIN");
  return "the file";
}

// Replaces placeholders in a single pass from left to right. Inserted values are not searched
// again, so a directory that is itself named "{file}" appears as it is. A brace that starts no
// known placeholder is copied like other text.
std::string filled(std::string_view sentence, RunError error, const ErrorContext& context,
                   ErrorStep step, ErrorStep where) {
  // The sentences put {found} in brackets, so it needs words even when no particular fault was
  // recorded.
  const std::string found = context.moduleFault == ModuleFault::none
                                ? std::string("its check failed")
                                : std::string(describeModuleFault(context.moduleFault));
  const std::pair<std::string_view, std::string> values[] = {
      {"{file}", fileOf(step, where)},
      {"{dir}", printable(context.directory)},
      {"{step}", std::string(stepWords(error.position))},
      {"{found}", found},
      {"{number}", std::to_string(error.number)},
  };
  std::string out;
  // With R2.ASC and /mag, "{file} in {dir}" matches at 0 and jumps to 6, copies " in " byte by
  // byte, matches again at 10 and gives "R2.ASC in /mag". Near the end substr returns a shorter
  // piece, which simply fails to match.
  for (std::size_t i = 0; i < sentence.size();) {
    bool replaced = false;
    for (const auto& [name, value] : values) {
      if (sentence.substr(i, name.size()) == name) {
        out += value;
        i += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += sentence[i++];
  }
  return out;
}

}  // namespace

// The rows come in lookup order, with the fallback as the last one; the table is static, so the
// span stays valid.
std::span<const ErrorMeaning> errorMeanings() {
  return kMeanings;
}

// Names the scope of a table row, where stepWords names the place of one error; `any` has no scope
// to name and gives an empty label.
std::string_view errorStepLabel(ErrorStep step) {
  switch (step) {
    case any:
      return "";
    case files:
      return "opening or reading a file";
    case article:
      return "reading the article";
    case module:
      return "at the hand-over";
    case foreignCode:
      return "code for another system";
    case cutLines:
      return "lines cut at 255 bytes";
    case directory:
      return "a directory";
  }
  return "";
}

// Gives only article, module or any, since a position tells no more than that. The narrower steps
// depend on the context and are set in explainError; `files` occurs only as the scope of rows.
ErrorStep errorStepOf(RunError error) {
  if (within(error.position, pos::kArticleOpen)) return article;
  if (within(error.position, pos::kModuleOpen)) return module;
  return any;
}

std::string explainError(RunError error, const ErrorContext& context) {
  const ErrorStep where = errorStepOf(error);
  ErrorStep step = where;
  // The number alone is not enough: other faults reported under it keep the module row, which
  // quotes the fault through {found}.
  if (step == module && error.number == err::kModuleNotFit &&
      context.moduleFault == ModuleFault::codeNotStartable) {
    step = foreignCode;
  }
  // Number 9 is the same for an article with too many lines and for one with few but long lines.
  // Ten lines of 600 bytes, for instance, are each cut into 255, 255 and 90, which makes 30;
  // advice to shorten to 20 lines would not help there.
  if (step == article && error.number == err::kSubscriptOutOfRange && context.articleLinesCut) {
    step = cutLines;
  }
  // This number also stands for denied access, where advice about file permissions fits; for a
  // directory it would mislead. `where` keeps its value, so fileOf can still name the file.
  if (step != any && error.number == err::kPathAccessError && context.fileIsDirectory) {
    step = directory;
  }
  std::string line = filled(meaningFor(error.number, step).sentence, error, context, step, where);
  // Must match the wording in the table letter for letter; a row that phrases this advice
  // differently would not be adapted below.
  constexpr std::string_view kGiveDirectory = "give -C DIR";
  // When the context names a disk file, the advice has to point inside it: with r2.img, "give -C
  // DIR" becomes "give -C r2.img:/DIR". Only the first occurrence is replaced, which is enough
  // because no table sentence holds the phrase twice.
  if (const std::size_t at = line.find(kGiveDirectory);
      !context.diskFile.empty() && at != std::string::npos) {
    line.replace(at, kGiveDirectory.size(), "give -C " + printable(context.diskFile) + ":/DIR");
  }
  return line;
}

}  // namespace intro
