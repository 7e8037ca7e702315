/*
 * Turns the argument list into options in one pass from left to right. Each argument goes to one
 * branch, which sets a flag or fetches a value, and the first bad argument ends the pass with a
 * message in error. Options read before it stay set in the result, so error has to be looked at
 * first; of a repeated option the last value wins.
 */
#include "host/command_line.h"

namespace intro {
namespace {

std::optional<ColorDepth> parseColors(const std::string& value) {
  if (value == "16") return ColorDepth::ansi16;
  if (value == "256") return ColorDepth::xterm256;
  if (value == "truecolor" || value == "24bit") return ColorDepth::truecolor;
  return std::nullopt;
}

}  // namespace

std::string usageText() {
  return "usage: intro [-C DIR] [--display KIND] [--colors 16|256|truecolor] [--headless]\n"
         "             [--instant] [--screenshot FILE] [--font FILE] [--record FILE]\n"
         "             [--no-handover] [--help] [--version]\n"
         "KIND: vga, mcga, ega, ega-mono, cga, hercules, mda\n";
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  Options& o = parsed.options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string arg = arguments[i];
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      // Cut at the first '=', so --record=a=b yields the value "a=b". Names with a single dash are
      // not split: -C=DIR stays whole and ends as an unknown option.
      if (const auto eq = arg.find('='); eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    // Taking the value from the next argument moves the loop's own i past it, so a branch must
    // call this just once. That argument is taken even if it begins with a dash: "--font --help"
    // names a font file "--help".
    const auto value = [&]() -> std::optional<std::string> {
      if (inlineValue) return inlineValue;
      if (i + 1 < arguments.size()) return arguments[++i];
      parsed.error = "option " + arg + " needs a value";
      return std::nullopt;
    };
    const bool takesValue = arg == "-C" || arg == "--display" || arg == "--colors" ||
                            arg == "--screenshot" || arg == "--font" || arg == "--record";
    // Tested ahead of the branches, since those for flags never look at inlineValue: --headless=1
    // would otherwise pass as --headless.
    if (inlineValue && !takesValue) {
      parsed.error = "option " + arg + " takes no value";
      return parsed;
    }
    if (arg == "-C") {
      auto v = value();
      if (!v) return parsed;
      o.directory = *v;
    } else if (arg == "--display") {
      auto v = value();
      if (!v) return parsed;
      o.display = parseDisplayKind(*v);
      if (!o.display) {
        parsed.error = "unknown display kind '" + *v + "'";
        return parsed;
      }
    } else if (arg == "--colors") {
      auto v = value();
      if (!v) return parsed;
      o.colors = parseColors(*v);
      if (!o.colors) {
        parsed.error = "unknown colour depth '" + *v + "'";
        return parsed;
      }
    } else if (arg == "--screenshot" || arg == "--font" || arg == "--record") {
      auto v = value();
      if (!v) return parsed;
      if (v->empty()) {
        parsed.error = arg + " needs a file name";
        return parsed;
      }
      (arg == "--screenshot" ? o.screenshot : arg == "--font" ? o.font : o.record) = *v;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--instant") {
      o.instant = true;
    } else if (arg == "--no-handover") {
      o.noHandover = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else {
      parsed.error =
          arg.rfind('-', 0) == 0 ? "unknown option " + arg : "unexpected argument '" + arg + "'";
      return parsed;
    }
  }
  return parsed;
}

}  // namespace intro
