/*
 * Reads the gallery's command line into GalleryOptions and supplies its usage and help texts.
 * parseGalleryArguments walks the words once, finds each option's row in kOptions, settles its
 * value, and lets take convert and store it. Words that are no options become sources, in the
 * order given. The checks for a missing OUT or SOURCE wait until the words are read, because help
 * and version do without them. The first fault ends the parse with a Failure.
 */
#include "catalog/gallery_options.h"

#include <algorithm>
#include <charconv>

namespace intro {
namespace {

// Absent names and arguments are empty strings, not null, as the code below dereferences or
// compares them untested.
struct Option {
  const char* shortName;  // "" when there is none
  const char* longName;
  const char* argument;  // "" for a flag
  const char* help;
};

// take picks its branch by the long name, so a new row needs a branch there, or it is accepted
// without effect.
constexpr Option kOptions[] = {
    {"j", "jobs", "N", "play N disks at once, each in a worker of its own (default: the cores)"},
    {"o", "output", "OUT", "the folder the gallery is written into (made when missing)"},
    {"", "site", "DIR", "the built web edition to copy into OUT for the Play buttons"},
    {"", "disk-seconds", "N", "stop a disk's worker after N seconds (default 60)"},
    {"", "disk-memory", "MIB", "stop a disk's worker past MIB MiB of memory (default 512)"},
    {"h", "help", "", "show this help and exit"},
    {"", "version", "", "show the version and exit"},
};

Result<unsigned> countOf(const std::string& option, const std::string& text, unsigned least) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // from_chars skips no blanks and takes no sign here. In 4x it stops at the x, so at != end; an
  // overflow or an empty text sets error.
  if (error != std::errc() || at != end || value < least) {
    return Failure{option + ": " + (text.empty() ? "\"\"" : text) + " is no number of " +
                   std::to_string(least) + " or more"};
  }
  return value;
}

Result<void> take(GalleryOptions& options, const Option& option, const std::string& value) {
  const std::string name = std::string("--") + option.longName;
  const std::string_view which = option.longName;
  if (which == "jobs") {
    const Result<unsigned> n = countOf("-j", value, 1);
    if (!n) return n.failure();
    options.workers = *n;
  } else if (which == "output") {
    if (value.empty()) return Failure{"-o: the folder's name is empty"};
    options.out = value;
  } else if (which == "site") {
    options.site = value;
  } else if (which == "disk-seconds") {
    const Result<unsigned> n = countOf(name, value, 1);
    if (!n) return n.failure();
    options.diskSeconds = *n;
  } else if (which == "disk-memory") {
    const Result<unsigned> n = countOf(name, value, 16);
    if (!n) return n.failure();
    options.diskMemoryMiB = *n;
  } else if (which == "help") {
    options.help = true;
  } else if (which == "version") {
    options.version = true;
  }
  return {};
}

}  // namespace

Result<GalleryOptions> parseGalleryArguments(const std::vector<std::string>& arguments) {
  GalleryOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // What follows is a source, even with a leading dash.
    if (arg == "--") {
      options.sources.insert(options.sources.end(), arguments.begin() + static_cast<long>(i) + 1,
                             arguments.end());
      break;
    }
    // An empty word and a single - are sources too; the size test also keeps arg[1] below in
    // range.
    if (arg.size() < 2 || arg[0] != '-') {
      options.sources.push_back(arg);
      continue;
    }
    const Option* found = nullptr;
    std::optional<std::string> value;
    if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      // For --site=DIR the = is at 6, so 4 characters from 2 give site. Without one, npos takes
      // the rest. Names must match in full.
      const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
      for (const Option& option : kOptions) {
        if (name == option.longName) found = &option;
      }
      if (!found) return Failure{"unknown option " + arg};
      if (equals != std::string::npos) {
        if (!*found->argument) return Failure{"--" + name + " takes no value"};
        value = arg.substr(equals + 1);
      }
    } else {
      for (const Option& option : kOptions) {
        // One character never equals an empty short name, so rows without a short form cannot
        // match.
        if (arg.substr(1, 1) == option.shortName) found = &option;
      }
      if (!found) return Failure{"unknown option " + arg.substr(0, 2)};
      // The value may be attached, as in -j4. A flag takes nothing after its letter, so flags
      // cannot be joined and -hx is refused.
      if (arg.size() > 2) {
        if (!*found->argument) return Failure{"unknown option " + arg};
        value = arg.substr(2);
      }
    }
    // An attached value is kept, even an empty one. Otherwise the next word is taken whatever it
    // looks like, so -o -j names the folder -j.
    if (*found->argument && !value) {
      if (i + 1 == arguments.size()) {
        return Failure{arg + " needs " + std::string(found->argument)};
      }
      value = arguments[++i];
    }
    if (Result<void> taken = take(options, *found, value.value_or("")); !taken) {
      return taken.failure();
    }
  }
  // A bad option anywhere before a -- has been refused by now, even beside --help.
  if (options.help || options.version) return options;
  if (options.out.empty()) return Failure{"-o OUT is missing: where should the gallery go?"};
  if (options.sources.empty()) return Failure{"no SOURCE: name the disks or folders of disks"};
  return options;
}

// Fixed text, not built from kOptions: an option to be shown here must be added by hand.
std::string galleryUsageText() {
  return "usage: intro-gallery [-j N] [--site DIR] [--disk-seconds N] [--disk-memory MIB]\n"
         "                     -o OUT SOURCE...\n";
}

std::string galleryHelpText() {
  std::string text = galleryUsageText();
  text +=
      "\nMakes a gallery of a collection of the magazine's disks: for each disk its title\n"
      "screen played headless on the virtual clock, as `intro --instant --headless\n"
      "--no-handover` plays it, as a poster (PNG) and thumbnail, a GIF, an asciicast, the\n"
      "screen as text, ANSI art and XBin (with SAUCE records), its listing and its page;\n"
      "then index.html (a grid with a search box) and manifest.json in OUT. A SOURCE is a\n"
      "disk (a folder holding R2.ASC, an image or an archive) or a folder of disks,\n"
      "searched below; symbolic links inside it are not followed. A rerun makes again\n"
      "only the disks that changed and removes those no longer given.\n\noptions:\n";
  for (const Option& option : kOptions) {
    // Four blanks stand in for "-j, ", so that the long names line up.
    std::string names = *option.shortName ? std::string("-") + option.shortName + ", " : "    ";
    names += std::string("--") + option.longName;
    if (*option.argument) names += std::string(" ") + option.argument;
    // Pads to 26 columns, or by two blanks after a longer name: "-j, --jobs N" has 12 characters
    // and gets 14 blanks.
    names.resize(std::max<std::size_t>(names.size() + 2, 26), ' ');
    text += "  " + names + option.help + "\n";
  }
  text +=
      "\nexit status: 0 when every disk played, 1 when some did not (the gallery is\n"
      "written all the same, each failure listed), 2 for a usage error.\n";
  return text;
}

}  // namespace intro
