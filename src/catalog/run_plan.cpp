/*
 * Names a folder for each disk, sorts the disks into those to make and those to keep, and judges
 * from a file's name and first bytes whether it is a disk at all. The names from diskIds go into
 * planRun beside the same disks, matched by index, so both spans need the same order and ids may
 * not be shorter. Earlier folders that no name claims are listed for removal.
 */
#include "catalog/run_plan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace intro {

std::vector<std::string> diskIds(std::span<const FoundDisk> disks) {
  std::vector<std::string> ids;
  std::map<std::string, int> copies;
  int unread = 0;
  for (const FoundDisk& disk : disks) {
    if (disk.sha256.size() != 64) {
      ids.push_back("unread-" + std::to_string(++unread));
      continue;
    }
    std::string id = disk.sha256.substr(0, 16);
    // A new key starts at zero, so the first copy counts 1 and keeps the bare name, and the next
    // gets "-2". The count goes by the 16-digit prefix, so disks whose digests differ only later
    // still get separate folders.
    const int copy = ++copies[id];
    if (copy > 1) id += "-" + std::to_string(copy);
    ids.push_back(std::move(id));
  }
  return ids;
}

RunPlan planRun(std::span<const FoundDisk> disks, std::span<const std::string> ids,
                const std::map<std::string, std::optional<DiskRecord>>& earlier,
                std::string_view version) {
  RunPlan plan;
  std::set<std::string_view> wanted;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    wanted.insert(ids[i]);
    const auto found = earlier.find(ids[i]);
    const std::optional<DiskRecord> none;
    // Both arms are const lvalues of one type, so the reference binds to the record in the map
    // without copying it.
    const std::optional<DiskRecord>& record = found != earlier.end() ? found->second : none;
    // An unread disk may read next time: it is always tried again.
    const bool stands = record && !disks[i].sha256.empty() && record->id == ids[i] &&
                        record->source == disks[i].source && record->sha256 == disks[i].sha256 &&
                        record->version == version;
    (stands ? plan.keep : plan.make).push_back(i);
  }
  // The map is walked in key order, which gives the removals their name order.
  for (const auto& [folder, record] : earlier) {
    if (!wanted.contains(folder)) plan.remove.push_back(folder);
  }
  return plan;
}

namespace {

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool startsWith(std::span<const std::uint8_t> head, std::size_t at, std::string_view magic) {
  // Checked before the iterator moves, since a short file may end before the mark: "ustar" at 257
  // needs 262 bytes.
  if (head.size() < at + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), head.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

}  // namespace

bool looksLikeDisk(std::string_view name, std::span<const std::uint8_t> head) {
  static constexpr std::array<std::string_view, 19> kEndings = {
      ".img", ".ima", ".imz", ".dsk", ".vfd", ".flp", ".144", ".720", ".zip", ".7z",
      ".lha", ".lzh", ".rar", ".arj", ".tar", ".tgz", ".gz",  ".cab", ".iso"};
  const std::string lower = lowerCase(name);
  for (const std::string_view ending : kEndings) {
    // The name must be longer than the ending, so a file called just ".img" does not pass by name.
    if (lower.size() > ending.size() && lower.ends_with(ending)) return true;
  }
  // A boot sector: a jump, and the signature at its end.
  if (head.size() >= 512 && (head[0] == 0xEB || head[0] == 0xE9) && head[510] == 0x55 &&
      head[511] == 0xAA) {
    return true;
  }
  // The last mark is split in two because a hex escape takes in every hex digit after it, and
  // would swallow the 7.
  static constexpr std::array<std::string_view, 7> kMagic = {"PK\x03\x04",
                                                             "7z\xBC\xAF\x27\x1C",
                                                             "Rar!",
                                                             "\x60\xEA",
                                                             "\x1F\x8B",
                                                             "BZh",
                                                             "\xFD"
                                                             "7zXZ"};
  for (const std::string_view magic : kMagic) {
    if (startsWith(head, 0, magic)) return true;
  }
  // LHA names its method at the third byte ("-lh5-"), tar its format at 257.
  return startsWith(head, 2, "-lh") || startsWith(head, 2, "-lz") || startsWith(head, 257, "ustar");
}

}  // namespace intro
