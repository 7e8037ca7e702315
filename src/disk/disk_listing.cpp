#include "disk/disk_listing.h"

namespace intro {

std::string formatListing(const DiskSummary& s) {
  std::string out;
  out += "disk:      " + printableName(s.path) + "\n";
  out += "kind:      " + s.kind + "\n";
  out += "label:     " + (s.label.empty() ? std::string("(none)") : printableName(s.label)) + "\n";
  out += "sha256:    " + s.sha256 + "\n";
  out += "magazine:  /" + printableName(s.magazineDirectory) + "\n";
  out += "files:\n";
  for (const DiskEntry& e : s.entries) {
    std::string size = std::to_string(e.size);
    if (size.size() < 12) size.insert(0, 12 - size.size(), ' ');
    const std::string stamp = formatStamp(e.stamp);
    out += "  " + (e.isDirectory ? std::string("       <DIR>") : std::string(size)) + "  " + stamp +
           std::string(stamp.size() < 19 ? 19 - stamp.size() : 0, ' ') + "  /" +
           printableName(e.path());
    if (!e.problem.empty()) out += "  (" + e.problem + ")";
    out += "\n";
  }
  return out;
}

}  // namespace intro
