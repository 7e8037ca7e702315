#pragma once
// What a disk holds, as an archivist who must identify it reads it: its kind, its label,
// the SHA-256 of the file as given, the directory the magazine would be played from, and
// every file and directory with its size and date (and the method an archive compressed it
// with, where the reader knows it), one to a line. Names are shown with
// every byte outside printable ASCII escaped, so that no name can act on the terminal.

#include <string>
#include <vector>

#include "disk/disk_tree.h"

namespace intro {

struct DiskSummary {
  std::string path;               // the file as given
  std::string kind;               // "FAT12 1.44M, BPB as found", "ZIP", "FAT12 720K in ZIP", ...
  std::string label;              // "" when there is none
  std::string comment;            // an image's own comment, lines ended by '\n', or ""
  std::string condition;          // what is wrong with an image as a whole, or ""
  std::string sha256;             // 64 hex digits, or why there is none
  std::string magazineDirectory;  // "" for the root
  // What the listing says of the magazine where it is not one directory ("none: no R2.ASC
  // on the disk"); "" to show magazineDirectory.
  std::string magazine;
  // The disk images an archive holds, each with its own SHA-256.
  struct HeldImage {
    std::string path;
    std::string kind;
    std::string sha256;
  };
  std::vector<HeldImage> images;
  std::vector<DiskEntry> entries;
};

// The listing, ending in a newline.
std::string formatListing(const DiskSummary& summary);

}  // namespace intro
