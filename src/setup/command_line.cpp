/*
 * Turns the argument list into an Options value and prints the same option table as usage and
 * help. The parser splits each argument into a name and perhaps a value, looks the name up, and
 * lets the row's function store the value or return a refusal. The first refusal ends the parse,
 * so a caller gets either complete options or one message. The usage is built from the table
 * alone, and the help begins with it. Nothing here reads the environment or touches a file.
 */
#include "setup/command_line.h"

#include <string_view>

namespace intro {
namespace {

// Applies an option's value to the options; the refusal, or empty.
using Apply = std::string (*)(Options& options, const std::string& value);

// One option as the parser, the usage and the help see it. An empty valueName is what makes it a
// switch: the parser then refuses a value, and both texts leave it out.
struct OptionRow {
  std::string_view name;
  std::string_view alias;       // also accepted, never shown
  std::string_view valueName;   // the value in the help; empty for a switch
  std::string_view usageValue;  // the value in the usage, where it spells the choices
  // The help's lines, the later ones under the first; empty to be named beside the row
  // before ("--help, --version").
  std::string_view help;
  // Called once for each time the option is given, with an empty value for a switch. A non-empty
  // return stops the parse.
  Apply apply;
};

// The match is exact and case-sensitive. None means an unknown word, which the row's function
// turns into the refusal.
std::optional<ColorDepth> parseColors(const std::string& value) {
  if (value == "16") return ColorDepth::ansi16;
  if (value == "256") return ColorDepth::xterm256;
  if (value == "truecolor" || value == "24bit") return ColorDepth::truecolor;
  return std::nullopt;
}

// These names are constants because the refusals quote them too. kFont and kRecord are also passed
// by address as template arguments, which needs objects with static storage; a string literal
// would not do.
constexpr std::string_view kScreenshot = "--screenshot";
constexpr std::string_view kFont = "--font";
constexpr std::string_view kRecord = "--record";

// A file name must name something; the refusal names the option.
template <std::optional<std::string> Options::*member, const std::string_view* name>
std::string setFileName(Options& options, const std::string& value) {
  // An empty value gets this far from "--font=" or from a separate empty argument, since the
  // parser only checks that a value is present.
  if (value.empty()) return std::string(*name) + " needs a file name";
  options.*member = value;
  return {};
}

// Appends where the other options overwrite, so repeated screenshots are all kept, in order, while
// a second --font replaces the first.
std::string addScreenshot(Options& options, const std::string& value) {
  if (value.empty()) return std::string(kScreenshot) + " needs a file name";
  options.screenshots.push_back(value);
  return {};
}

// The value is ignored: the parser has already refused one joined to a switch, and passes an empty
// string.
template <bool Options::*member>
std::string setSwitch(Options& options, const std::string&) {
  options.*member = true;
  return {};
}

// The row order is the order of the usage and the help. Help lines are printed as broken here,
// never wrapped, so each must fit the 58 columns left of 80 after the 22-column heading.
constexpr OptionRow kOptions[] = {
    {"-C", "", "PATH", "",
     "run from PATH: the magazine's directory, or a disk that\n"
     "is one file, found by its content: a FAT floppy image\n"
     "(also gzip- or xz-compressed), an ImageDisk or TeleDisk\n"
     "image, an archive (ZIP, LHA, 7z, RAR, tar, ISO 9660) of\n"
     "the disk's files or of its images; PATH:/DIR names the\n"
     "directory on it (default: the one holding R2.ASC),\n"
     "PATH:/IMAGE one image of an archive of several",
     [](Options& o, const std::string& v) {
       o.directory = v;
       return std::string();
     }},
    {"--display", "", "KIND", "",
     "the display adapter to emulate (default: vga; mda where\n"
     "NO_COLOR is set or the terminal has no colours: its\n"
     "terminfo entry declares none, or without an entry TERM is\n"
     "unset, dumb, a DEC terminal such as vt100, or -mono)",
     [](Options& o, const std::string& v) {
       // A failed parse stores none in the option, but the refusal that follows discards the whole
       // Options value.
       o.display = parseDisplayKind(v);
       return o.display ? std::string() : "unknown display kind '" + v + "'";
     }},
    {"--colors", "", "DEPTH", "16|256|truecolor",
     "16, 256 or truecolor (default: truecolor where COLORTERM\n"
     "is truecolor or 24bit; else what TERM's terminfo entry\n"
     "declares: 24-bit (RGB, direct), 256, 16, or 8 colours with\n"
     "bright ones in bold; 256 for a stock xterm or putty, which\n"
     "keeps brown brown, and 16 for linux; without an entry 16\n"
     "where TERM names 16, 88 or 8 colours or is linux, 24-bit\n"
     "where it names direct, else 256; none where the terminal\n"
     "has no colours)",
     [](Options& o, const std::string& v) {
       o.colors = parseColors(v);
       return o.colors ? std::string() : "unknown colour depth '" + v + "'";
     }},
    {"--headless", "", "", "",
     "draw nothing on the terminal (the default when output is\n"
     "not a terminal, or TERM cannot be drawn on: dumb, vt52)",
     setSwitch<&Options::headless>},
    {"--instant", "", "", "", "waits take no real time; the clock still counts ticks",
     setSwitch<&Options::instant>},
    {kScreenshot, "", "FILE", "",
     "save the final screen: FILE.bin (4000 bytes of character\n"
     "and attribute), FILE.ans (text with colours, for cat),\n"
     "FILE.html (a web page), FILE.png (720x400 pixels, as a\n"
     "VGA shows it), FILE.txt (UTF-8 text) or FILE.xb (XBin,\n"
     "with the font and palette inside); - for standard\n"
     "output (text); may be given more than once",
     addScreenshot},
    {"--sauce", "", "", "",
     "give .bin, .ans and .xb screenshots the SAUCE record art\n"
     "viewers read (80x25, 9-pixel letters, VGA aspect), the\n"
     ".ans in code page 437 for them",
     setSwitch<&Options::sauce>},
    {kFont, "", "FILE", "",
     "the PSF console font of a .png or .xb screenshot or a .gif\n"
     "recording (default: the system's 8x16 VGA console fonts)",
     setFileName<&Options::font, &kFont>},
    {kRecord, "", "FILE", "",
     "FILE.cast: record the intro's 80x25 screen as an asciicast\n"
     "v2 file, with its real pace even under --instant, the\n"
     "final screen held 2 s before the restore; FILE.gif: the\n"
     "whole intro as a looping animated picture, drawn as\n"
     "FILE.png",
     setFileName<&Options::record, &kRecord>},
    {"--no-handover", "", "", "",
     "run every check of MAIN.TBC and stop where the main\n"
     "module would start (code for another system passes:\n"
     "it is not started)",
     setSwitch<&Options::noHandover>},
    {"--list", "", "", "",
     "show what the disk of -C (or the current directory)\n"
     "holds: its kind, label, SHA-256, the directory played\n"
     "from, every file with its size and date; then end",
     setSwitch<&Options::list>},
    {"--help", "-h", "", "", "", setSwitch<&Options::help>},
    {"--version", "", "", "", "", setSwitch<&Options::version>},
};

// Its length, 13, is also the indent of the later usage lines, which keeps the items aligned under
// the first.
constexpr std::string_view kUsageStart = "usage: intro ";
constexpr std::size_t kLineWidth = 80;
constexpr std::size_t kHelpColumn = 22;

const OptionRow* findOption(std::string_view arg) {
  for (const OptionRow& row : kOptions) {
    // The test for an empty alias matters: without it an empty argument would equal the first row
    // that has no alias and be taken for that option.
    if (arg == row.name || (!row.alias.empty() && arg == row.alias)) return &row;
  }
  return nullptr;
}

}  // namespace

// Items are never split, so a line breaks only between two bracketed options.
std::string usageText() {
  std::string text(kUsageStart);
  std::size_t lineLength = text.size();
  const char* separator = "";
  for (const OptionRow& row : kOptions) {
    std::string item = "[";
    item += row.name;
    if (!row.valueName.empty()) {
      item += " ";
      item += row.usageValue.empty() ? row.valueName : row.usageValue;
    }
    item += "]";
    // The 1 stands for the space before the item. After [--colors 16|256|truecolor] the line is 67
    // long; [--headless] has 12 characters, and 67 + 1 + 12 = 80 still fits. [--instant] would
    // make 92, so it starts a new line.
    if (lineLength + 1 + item.size() > kLineWidth) {
      text += '\n';
      text.append(kUsageStart.size(), ' ');
      lineLength = kUsageStart.size();
      separator = "";
    }
    text += separator + item;
    lineLength += std::string_view(separator).size() + item.size();
    separator = " ";
  }
  text += "\nKIND: ";
  separator = "";
  for (const DisplayKind kind : displayKindsBestFirst()) {
    text += separator;
    text += displayKindName(kind);
    separator = ", ";
  }
  return text + "\n";
}

std::string helpText() {
  std::string text = usageText() +
                     "\n"
                     "Plays the title screen of the magazine in the current directory (its "
                     "article\n"
                     "R2.ASC) and then starts its main module MAIN.TBC.\n"
                     "\n";
  for (const OptionRow& row : kOptions) {
    // Rows without help are gathered after the loop, on one shared line.
    if (row.help.empty()) continue;
    std::string heading = "  ";
    heading += row.name;
    if (!row.valueName.empty()) {
      heading += ' ';
      heading += row.valueName;
    }
    // Pads the heading to the help column, but would also cut a longer one. The longest now, "
    // --screenshot FILE", has 19 characters; a new name and value must stay under 22 to keep a
    // space before the help.
    heading.resize(kHelpColumn, ' ');
    text += heading;
    std::string_view lines = row.help;
    // Each pass prints one line and indents the next; what remains after the last newline is
    // printed below the loop.
    for (std::size_t end; (end = lines.find('\n')) != std::string_view::npos;) {
      text += std::string(lines.substr(0, end)) + "\n" + std::string(kHelpColumn, ' ');
      lines.remove_prefix(end + 1);
    }
    text += std::string(lines) + "\n";
  }
  // The rows without help of their own, named together.
  std::string together;
  // Gives "  --help, --version" with the present table.
  for (const OptionRow& row : kOptions) {
    if (!row.help.empty()) continue;
    together += (together.empty() ? "  " : ", ") + std::string(row.name);
  }
  if (!together.empty()) text += together + "\n";
  return text +
         "\n"
         "A value may be joined to its option, as in -CPATH and --display=KIND; -- ends\n"
         "the options. Relative FILE names are taken in PATH when -C names a directory,\n"
         "and where you stand when it names an image or an archive, which is never\n"
         "written to. A FILE ending that names no format, or a directory, is a bad\n"
         "command line.\n"
         "\n"
         "Exit status: 0 when the intro ran to its end, 1 on a run-time error (reported\n"
         "on standard error too), a start-up refusal, or a screenshot or recording that\n"
         "could not be written, 2 on a bad command line.\n";
}

Result<Options> parseCommandLine(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // A copy, because a joined value is cut off it below, leaving the bare name for the lookup and
    // the messages.
    std::string arg = arguments[i];
    if (arg == "--") {
      // The intro itself takes no arguments, so nothing may follow.
      if (i + 1 < arguments.size())
        return Failure::usage("unexpected argument '" + arguments[i + 1] + "'");
      break;
    }
    // Optional, so that a joined but empty value differs from none: "--font=" supplies an empty
    // name and does not consume the next argument.
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      // Splits at the first equals sign, so "--record=a=b.gif" keeps "a=b.gif" as its value.
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg.resize(eq);
      }
    } else if (arg.size() > 2 && arg[0] == '-' && !findOption(arg)) {
      // A short option's value may follow it in the same argument: -Cdir.
      inlineValue = arg.substr(2);
      // "-C/tmp" becomes "-C" with "/tmp". "-hx" becomes "-h" with "x" and is then refused, as -h
      // takes no value.
      arg.resize(2);
    }
    const OptionRow* row = findOption(arg);
    if (!row) {
      // A lone "-" or an empty argument counts as an unexpected argument, not as an option.
      return Failure::usage(arg.size() > 1 && arg[0] == '-' ? "unknown option " + arg
                                                            : "unexpected argument '" + arg + "'");
    }
    const bool takesValue = !row->valueName.empty();
    // Even an empty joined value is refused, as in "--help=".
    if (inlineValue && !takesValue) return Failure::usage("option " + arg + " takes no value");
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (takesValue) {
      if (i + 1 >= arguments.size()) return Failure::usage("option " + arg + " needs a value");
      // The next argument is taken whatever it looks like: after "--font", "--list" is a file name
      // and "--" does not end the options. The increment keeps the loop from reading it again.
      value = arguments[++i];
    }
    // Options take effect in argument order, so for one that holds a single value the last one
    // given wins.
    if (std::string refusal = row->apply(options, value); !refusal.empty()) {
      return Failure::usage(std::move(refusal));
    }
  }
  return options;
}

}  // namespace intro
