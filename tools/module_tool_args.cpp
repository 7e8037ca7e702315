/*
 * Turns the argument list into a Command, or into a Failure holding the reason, and supplies the
 * usage and help texts. parseArguments settles help, version and inspect itself and hands pack to
 * parsePack, which splits each argument into an option and its value. takePackOption then stores
 * that value in the PackRequest. The first refusal ends the parsing. No file is opened here: paths
 * are only copied.
 */
#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <optional>
#include <string_view>

#include "tools/module_tool.h"

namespace intro::tool {
namespace {

// Decimal, or hexadecimal after "0x".
template <class T>
std::optional<T> parseNumber(const std::string& text) {
  // Read into 64 bits whatever T is, so that the range check below sees the real value: 65536 is
  // refused for a 16-bit T rather than wrapping to 0. An unsigned from_chars accepts neither a
  // sign nor leading blanks, so "-1" fails.
  std::uint64_t value = 0;
  // A bare "0x" is too short to count as hexadecimal; it is read as decimal, stops at the x and is
  // refused below.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value, hex ? 16 : 10);
  // Stopping before the end refuses trailing characters, as in "640K".
  if (ec != std::errc{} || end != last || first == last) return std::nullopt;
  if (value > std::numeric_limits<T>::max()) return std::nullopt;
  return static_cast<T>(value);
}

// One option of `pack`; returns an error text, empty when it was taken.
std::string takePackOption(const std::string& option, const std::string* value, PackRequest& p) {
  constexpr std::string_view kKnown[] = {"--code",   "--data",   "--text",      "-o",
                                         "--output", "--memory", "--signature", "--coprocessor"};
  // Checked before the value, so that a misspelt option at the end of the line is called unknown
  // rather than short of a value.
  if (std::find(std::begin(kKnown), std::end(kKnown), option) == std::end(kKnown)) {
    return "unknown option '" + option + "' for pack";
  }
  const bool needsValue = option != "--coprocessor";
  if (needsValue && !value) return "option " + option + " needs a value";
  // An option given twice overwrites its earlier value, so the last one counts.
  if (option == "--code") {
    p.code = *value;
  } else if (option == "--data") {
    p.data = *value;
  } else if (option == "--text") {
    p.text = *value;
  } else if (option == "-o" || option == "--output") {
    p.output = *value;
  } else if (option == "--memory") {
    p.memoryKiB = parseNumber<std::uint32_t>(*value);
    if (!p.memoryKiB) return "--memory needs a number of KiB from 0 to 4294967295";
  } else if (option == "--signature") {
    const auto signature = parseNumber<std::uint16_t>(*value);
    if (!signature) return "--signature needs a number from 0 to 65535 (0x0464 is ours)";
    p.signature = *signature;
  } else {
    // Only --coprocessor is left here; a name added to kKnown without a branch of its own would
    // also end up setting this flag.
    p.coprocessor = true;
  }
  return {};
}

// "--code FILE", "--code=FILE", "-o FILE" and "-oFILE", as getopt takes them.
Result<Command> parsePack(const std::vector<std::string>& args) {
  Command command;
  command.kind = Command::Kind::pack;
  PackRequest& p = command.pack;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string option = args[i];
    std::optional<std::string> inlineValue;
    if (option.rfind("--", 0) == 0) {
      // Cut at the first '=', so "--code=a=b" gives the value "a=b".
      if (const auto eq = option.find('='); eq != std::string::npos) {
        inlineValue = option.substr(eq + 1);
        option.resize(eq);
      }
    } else if (option.rfind("-o", 0) == 0 && option.size() > 2) {
      // Everything after the two letters is the value, an '=' included: "-o=x" names the file
      // "=x".
      inlineValue = option.substr(2);
      option.resize(2);
    }
    const bool flag = option == "--coprocessor";
    if (flag && inlineValue) return Failure{"option " + option + " takes no value"};
    // Without an inline value the next argument is consumed, even one that looks like an option:
    // "--code --data" takes "--data" as the file. A flag must not reach the ++i, or it would
    // swallow the option after it.
    const std::string* value = inlineValue                      ? &*inlineValue
                               : (!flag && i + 1 < args.size()) ? &args[++i]
                                                                : nullptr;
    if (std::string refusal = takePackOption(option, value, p); !refusal.empty()) {
      return Failure{std::move(refusal)};
    }
  }
  // Checked after the loop since options come in any order; an empty value, as from "--code=",
  // counts as missing.
  if (p.code.empty()) return Failure{"pack needs --code FILE"};
  if (p.output.empty()) return Failure{"pack needs -o FILE"};
  return command;
}

}  // namespace

std::string usageText() {
  return "usage: intro-module pack --code FILE [--data FILE] [--text FILE] [--memory KIB]\n"
         "                         [--coprocessor] [--signature N] -o MAIN.TBC\n"
         "       intro-module inspect MAIN.TBC\n"
         "       intro-module --help | --version\n";
}

std::string helpText() {
  return usageText() +
         "\n"
         "pack     writes a main module: the 128-byte header, then the code, the data and\n"
         "         the text constants. The code is an executable of this platform or a\n"
         "         script beginning with \"#!\". --memory defaults to the KiB the three\n"
         "         parts occupy; --signature (decimal or 0x...) to 0x0464, the layout of\n"
         "         the intro's hand-over block; --coprocessor sets flag bit 15.\n"
         "inspect  prints every header field and the first check the intro's hand-over\n"
         "         would refuse the module with, and its error number.\n"
         "\n"
         "Exit status: 0 packed, or fit to start; 1 a file could not be read or written,\n"
         "or the module would be refused; 2 a bad command line.\n";
}

Result<Command> parseArguments(const std::vector<std::string>& args) {
  const auto asksForHelp = [](const std::string& a) { return a == "--help" || a == "-h"; };
  if (args.empty()) return Failure{"no command given"};
  Command command;
  // Help wins anywhere on the line, even where an option's value would stand, so this comes before
  // the other commands are looked at.
  if (args[0] == "help" || std::any_of(args.begin(), args.end(), asksForHelp)) {
    command.kind = Command::Kind::help;
    return command;
  }
  if (args[0] == "--version") {
    if (args.size() > 1) return Failure{"--version takes no arguments"};
    command.kind = Command::Kind::version;
    return command;
  }
  if (args[0] == "pack") return parsePack(args);
  if (args[0] != "inspect") return Failure{"unknown command '" + args[0] + "'"};
  if (args.size() != 2) return Failure{"inspect needs exactly one module file"};
  command.kind = Command::Kind::inspect;
  command.inspectPath = args[1];
  return command;
}

}  // namespace intro::tool
