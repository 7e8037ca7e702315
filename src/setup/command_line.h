#pragma once
// The options that configure the emulated PC. The intro itself takes no arguments.
// One table of options makes the parser, the usage and the help, so that the three
// cannot disagree.

#include <optional>
#include <string>
#include <vector>

#include "render/palette.h"
#include "runtime/display_kind.h"
#include "runtime/result.h"

namespace intro {

struct Options {
  std::optional<std::string> directory;  // -C PATH: a directory, an image or an archive
  std::optional<DisplayKind> display;    // --display KIND
  std::optional<ColorDepth> colors;      // --colors 16|256|truecolor
  bool headless = false;
  bool instant = false;
  // --screenshot FILE, each one given, in order; "-" is standard output.
  std::vector<std::string> screenshots;
  std::optional<std::string> font;    // --font FILE: the PSF font of a .png screenshot
  std::optional<std::string> record;  // --record FILE: an asciicast v2 recording
  bool sauce = false;                 // --sauce: a SAUCE record in .bin, .ans and .xb screenshots
  bool noHandover = false;
  bool list = false;  // --list: what the disk holds, instead of a run
  bool help = false;
  bool version = false;
};

// As getopt takes them: "--name=value" or "--name value" for a long option, "-Cvalue"
// or "-C value" for a short one, and "--" ends the options. A refusal is one line naming
// the first argument at fault; the run then ends with the usage and status 2.
Result<Options> parseCommandLine(const std::vector<std::string>& arguments);

// The synopsis, wrapped to 80 columns, and the display kinds; ends in a newline.
std::string usageText();
// The usage, what the program does, every option, and the exit status.
std::string helpText();

}  // namespace intro
