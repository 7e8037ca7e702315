#pragma once
// The command line of intro-gallery, and its usage and help, from one table of options.

#include <optional>
#include <string>
#include <vector>

#include "runtime/result.h"

namespace intro {

struct GalleryOptions {
  std::optional<unsigned> workers;  // -j N; default: the machine's cores
  std::string out;                  // -o OUT
  std::optional<std::string> site;  // --site DIR: a built web edition
  unsigned diskSeconds = 60;        // --disk-seconds N: a worker's time, then it is stopped
  unsigned diskMemoryMiB = 512;     // --disk-memory MIB: the address space a worker may have
  std::vector<std::string> sources;
  bool help = false;
  bool version = false;
};

// As getopt takes them ("-j4", "-j 4", "--site=DIR", "--site DIR", "--" ends the options).
// A refusal is one line naming the argument at fault; the run then ends with status 2.
Result<GalleryOptions> parseGalleryArguments(const std::vector<std::string>& arguments);

std::string galleryUsageText();
std::string galleryHelpText();

}  // namespace intro
