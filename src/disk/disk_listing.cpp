/*
 * Renders an already filled summary as text: labelled header lines first, then the held images,
 * the magazine's place and one row per entry. Nothing is computed or looked up here, so the caller
 * sets the hash and notes beforehand. An empty comment, condition or image list leaves out its
 * lines, while an empty label still prints as (none).
 */
#include "disk/disk_listing.h"

#include <algorithm>

namespace intro {
namespace {

// Each line of the comment on its own line, under the first; a line is shown with every
// byte that could act on the terminal escaped, as a name is.
std::string commentLines(const std::string& comment) {
  std::string out;
  std::size_t at = 0;
  // A final '\n' adds no blank line: "a\nb\n" has size 4, and after "b" `at` is 4, which ends the
  // loop.
  while (at < comment.size()) {
    const std::size_t end = std::min(comment.find('\n', at), comment.size());
    out += (at == 0 ? "comment:   " : "           ") + printableName(comment.substr(at, end - at)) +
           "\n";
    at = end + 1;
  }
  return out;
}

}  // namespace

std::string formatListing(const DiskSummary& s) {
  std::string out;
  out += "disk:      " + printableName(s.path) + "\n";
  out += "kind:      " + s.kind + "\n";
  out += "label:     " + (s.label.empty() ? std::string("(none)") : printableName(s.label)) + "\n";
  out += commentLines(s.comment);
  if (!s.condition.empty()) out += "condition: " + printableName(s.condition) + "\n";
  out += "sha256:    " + s.sha256 + "\n";
  if (!s.images.empty()) out += "images:\n";
  for (const DiskSummary::HeldImage& image : s.images) {
    out += "  /" + printableName(image.path) + "  " + image.kind + "\n    sha256: " + image.sha256 +
           "\n";
  }
  out +=
      "magazine:  " + (s.magazine.empty() ? "/" + printableName(s.magazineDirectory) : s.magazine) +
      "\n";
  out += "files:\n";
  for (const DiskEntry& e : s.entries) {
    std::string size = std::to_string(e.size);
    // Sizes are right-aligned to 12 characters, the width of the <DIR> text; a longer one is kept
    // whole and shifts its row.
    if (size.size() < 12) size.insert(0, 12 - size.size(), ' ');
    const std::string stamp = formatStamp(e.stamp);
    out += "  " + (e.isDirectory ? std::string("       <DIR>") : std::string(size)) + "  " + stamp +
           std::string(stamp.size() < 19 ? 19 - stamp.size() : 0, ' ') + "  /" +
           printableName(e.path());
    if (!e.method.empty()) out += "  " + e.method;
    if (!e.problem.empty()) out += "  (" + e.problem + ")";
    out += "\n";
  }
  return out;
}

}  // namespace intro
