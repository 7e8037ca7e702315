#include "disk/fat_volume.h"

#include <algorithm>
#include <array>

namespace intro {
namespace {

constexpr std::size_t kEntryBytes = 32;
constexpr std::uint8_t kAttrVolume = 0x08;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrLongName = 0x0F;
// More entries than a 2 GiB FAT16 volume of empty files can hold would be no real disk.
constexpr std::size_t kMaxEntries = 65536;
// DOS numbers a directory's entries in 16 bits: a longer chain is no directory, and
// reading it all would cost memory of the disk's size.
constexpr std::size_t kMaxDirectoryBytes = std::size_t{65536} * kEntryBytes;

std::uint16_t word(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t dword(const std::uint8_t* p) {
  return word(p) | (static_cast<std::uint32_t>(word(p + 2)) << 16);
}

std::string trimmed(const std::uint8_t* p, std::size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The bytes a DOS name never holds; a name with one of them is shown, never matched.
bool fitsDosName(const std::string& part) {
  constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";
  return std::all_of(part.begin(), part.end(), [&](char c) {
    return static_cast<unsigned char>(c) > 0x20 && kForbidden.find(c) == std::string_view::npos;
  });
}

bool isDotEntry(const std::uint8_t* e) {
  return e[0] == '.' && (e[1] == ' ' || (e[1] == '.' && e[2] == ' '));
}

}  // namespace

class FatFile final : public InputFile {
 public:
  FatFile(FatVolume& volume, std::size_t entry, std::shared_ptr<DiskFaultNote> note)
      : volume_(volume), entry_(entry), note_(std::move(note)) {}

  ReadResult read(std::span<std::uint8_t> into) override {
    const DiskEntry& e = volume_.entries_[entry_];
    const FatVolume::Chain& chain = volume_.chains_[entry_];
    if (at_ >= e.size || into.empty()) return {};
    const std::uint64_t clusterBytes = volume_.geometry_.clusterBytes();
    // The index fits: a chain holds at most one entry per cluster of the disk.
    const auto index = static_cast<std::size_t>(at_ / clusterBytes);
    if (index >= chain.clusters.size()) {
      note_->fault = e.name + ": " + chain.fault;
      return {0, IoFailure::critical(critical::kReadFault)};
    }
    // One read for as many clusters as lie side by side.
    std::size_t last = index;
    while (last + 1 < chain.clusters.size() &&
           chain.clusters[last + 1] == chain.clusters[last] + 1) {
      ++last;
    }
    const std::uint64_t within = at_ - index * clusterBytes;
    const std::uint64_t run = (last + 1 - index) * clusterBytes - within;
    const auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>({run, e.size - at_, static_cast<std::uint64_t>(into.size())}));
    const std::uint64_t offset = volume_.clusterOffset(chain.clusters[index]) + within;
    if (const IoFailure failure = volume_.image_.readAt(offset, into.first(n))) {
      // A sector the image itself marks as bad has its own words.
      if (const std::string why = volume_.image_.faultAt(offset, n); !why.empty()) {
        note_->fault = e.name + ": " + why;
      } else if (failure.kind == IoFailure::Kind::critical &&
                 failure.code == critical::kSectorNotFound) {
        note_->fault = e.name + ": the image ends before its cluster " +
                       std::to_string(chain.clusters[index]) + " (the image was cut short)";
      }
      return {0, failure};
    }
    at_ += n;
    return {n, {}};
  }

 private:
  FatVolume& volume_;
  std::size_t entry_;
  std::shared_ptr<DiskFaultNote> note_;
  std::uint64_t at_ = 0;
};

class FatDirectory final : public DiskFileSystem {
 public:
  FatDirectory(FatVolume& volume, std::string path) : volume_(volume), path_(std::move(path)) {}

  OpenResult openForReading(std::string_view name) override {
    // Of two entries of one name (a damaged directory) the first is DOS's.
    for (std::size_t i = 0; i < volume_.entries_.size(); ++i) {
      const DiskEntry& e = volume_.entries_[i];
      if (e.directory != path_ || !sameDosName(e.name, name)) continue;
      if (e.isDirectory) return {nullptr, IoFailure::os(dos::kAccessDenied)};
      return {std::make_unique<FatFile>(volume_, i, note()), {}};
    }
    if (path_.empty() && volume_.rootFailure_) {
      note()->fault = "the root directory: " + volume_.rootFault_;
      return {nullptr, volume_.rootFailure_};
    }
    return {nullptr, IoFailure::os(dos::kFileNotFound)};
  }

 private:
  FatVolume& volume_;
  std::string path_;
};

Result<std::unique_ptr<FatVolume>> FatVolume::mount(ImageBytes& image) {
  std::array<std::uint8_t, 4096> boot{};
  auto bootBytes = static_cast<std::size_t>(std::min<std::uint64_t>(image.size(), boot.size()));
  // The first 4096 bytes cover a sector of any size; where the image marks one of them
  // bad, a boot sector of 512 bytes may still be sound.
  if (image.readAt(0, std::span(boot).first(bootBytes)) && bootBytes > 512) {
    bootBytes = 512;
    boot.fill(0);
  }
  if (image.readAt(0, std::span(boot).first(bootBytes))) {
    const std::string why = image.faultAt(0, bootBytes);
    return Failure{"its boot sector cannot be read" + (why.empty() ? "" : " (" + why + ")")};
  }
  const auto first = std::span<const std::uint8_t>(boot).first(bootBytes);
  std::array<std::uint8_t, 3> atBpb{};
  std::array<std::uint8_t, 3> atSector1{};
  const std::uint64_t bpbFat = bpbFatOffset(first);
  const bool haveBpbFat = !image.readAt(bpbFat, atBpb);
  const bool haveSector1 = !image.readAt(512, atSector1);
  Result<FatGeometry> geometry = findGeometry(
      first, image.size(),
      haveBpbFat ? std::span<const std::uint8_t>(atBpb) : std::span<const std::uint8_t>(),
      haveSector1 ? std::span<const std::uint8_t>(atSector1) : std::span<const std::uint8_t>());
  if (!geometry) return geometry.failure();
  std::unique_ptr<FatVolume> volume(new FatVolume(image, *geometry));
  if (Result<void> fat = volume->loadFat(); !fat) return fat.failure();
  // The boot sector's label, where the extended parameter block has one.
  if (!geometry->fromSize && bootBytes >= 54 && boot[38] == 0x29) {
    const std::string label = trimmed(&boot[43], 11);
    if (label != "NO NAME") volume->label_ = label;
  }
  volume->walkTree();
  return volume;
}

Result<void> FatVolume::loadFat() {
  const std::uint64_t entries = std::uint64_t{geometry_.clusterCount()} + 2;
  const std::uint64_t bytes =
      geometry_.width == FatWidth::fat12 ? (entries * 3 + 1) / 2 : entries * 2;
  fat_.resize(static_cast<std::size_t>(bytes) + 1);
  if (image_.readAt(geometry_.fatOffset(),
                    std::span(fat_).first(static_cast<std::size_t>(bytes)))) {
    const std::string why = image_.faultAt(geometry_.fatOffset(), static_cast<std::size_t>(bytes));
    return Failure{"its FAT cannot be read (" + (why.empty() ? "the image ends inside it" : why) +
                   ")"};
  }
  owners_.assign(static_cast<std::size_t>(entries), -1);
  return {};
}

std::uint32_t FatVolume::next(std::uint32_t cluster) const {
  if (geometry_.width == FatWidth::fat16) return word(&fat_[std::size_t{cluster} * 2]);
  const std::uint32_t pair = word(&fat_[cluster + cluster / 2]);
  return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

std::uint64_t FatVolume::clusterOffset(std::uint32_t cluster) const {
  return geometry_.dataOffset() + std::uint64_t{cluster - 2} * geometry_.clusterBytes();
}

// Takes `cluster` for `entry`, or says why it cannot be one of its chain.
bool FatVolume::claim(std::uint32_t cluster, std::size_t entry, std::string& fault) {
  if (cluster < 2 || cluster > geometry_.clusterCount() + 1) {
    fault = "its cluster chain leads to cluster " + std::to_string(cluster) +
            ", outside the disk's clusters 2 to " + std::to_string(geometry_.clusterCount() + 1);
    return false;
  }
  const std::int32_t owner = owners_[cluster];
  if (owner == static_cast<std::int32_t>(entry)) {
    fault = "its cluster chain loops back to cluster " + std::to_string(cluster);
    return false;
  }
  if (owner >= 0) {
    const auto other = static_cast<std::size_t>(owner);
    fault = "its cluster " + std::to_string(cluster) + " belongs to " +
            printableName(entries_[other].path()) + " as well (a cross-link)";
    Chain& theirs = chains_[other];
    const auto at = std::find(theirs.clusters.begin(), theirs.clusters.end(), cluster);
    if (at != theirs.clusters.end()) {
      theirs.clusters.erase(at, theirs.clusters.end());
      theirs.fault = "its cluster " + std::to_string(cluster) + " belongs to " +
                     printableName(entries_[entry].path()) + " as well (a cross-link)";
      entries_[other].problem = theirs.fault;
    }
    return false;
  }
  owners_[cluster] = static_cast<std::int32_t>(entry);
  return true;
}

FatVolume::Chain FatVolume::followFile(std::uint32_t first, std::uint64_t size, std::size_t entry) {
  Chain chain;
  const std::uint64_t needed = (size + geometry_.clusterBytes() - 1) / geometry_.clusterBytes();
  std::uint32_t cluster = first;
  for (std::uint64_t i = 0; i < needed; ++i) {
    if (!claim(cluster, entry, chain.fault)) return chain;
    // A cluster whose own entry is free belongs to no file, whatever led to it: its
    // bytes are anything, and fsck.fat flags it.
    if (next(cluster) == 0) {
      owners_[cluster] = -1;
      chain.fault = "its cluster chain runs into cluster " + std::to_string(cluster) +
                    ", which the FAT marks as free, after " + std::to_string(i) + " of the " +
                    std::to_string(needed) + " clusters its size needs";
      return chain;
    }
    chain.clusters.push_back(cluster);
    if (i + 1 == needed) break;
    const std::uint32_t following = next(cluster);
    const std::uint32_t endMark = geometry_.width == FatWidth::fat12 ? 0xFF8 : 0xFFF8;
    if (following >= endMark || following == endMark - 1 || following < 2) {
      const char* why = following >= endMark ? "ends"
                        : following < 2      ? "leads to a free cluster"
                                             : "leads to a cluster marked bad";
      chain.fault = "its cluster chain " + std::string(why) + " after " + std::to_string(i + 1) +
                    " of the " + std::to_string(needed) + " clusters its size needs";
      return chain;
    }
    cluster = following;
  }
  return chain;
}

// A subdirectory's clusters, in order, up to the end mark or the first that is no longer
// its own.
std::vector<std::uint8_t> FatVolume::directoryBytes(std::uint32_t first, std::size_t entry) {
  std::vector<std::uint8_t> bytes;
  Chain& chain = chains_[entry];
  const std::uint32_t endMark = geometry_.width == FatWidth::fat12 ? 0xFF8 : 0xFFF8;
  for (std::uint32_t cluster = first;;) {
    if (bytes.size() >= kMaxDirectoryBytes) {
      chain.fault = "it is longer than the 65536 entries a DOS directory can hold";
      break;
    }
    if (!claim(cluster, entry, chain.fault)) break;
    chain.clusters.push_back(cluster);
    const std::size_t at = bytes.size();
    bytes.resize(at + static_cast<std::size_t>(geometry_.clusterBytes()));
    if (const IoFailure failure =
            image_.readAt(clusterOffset(cluster), std::span(bytes).subspan(at))) {
      bytes.resize(at);
      const std::string why = image_.faultAt(clusterOffset(cluster),
                                             static_cast<std::size_t>(geometry_.clusterBytes()));
      chain.fault = why.empty()
                        ? "the image ends before its cluster " + std::to_string(cluster)
                        : "its cluster " + std::to_string(cluster) + " is unreadable: " + why;
      break;
    }
    cluster = next(cluster);
    if (cluster >= endMark) break;
  }
  if (!chain.fault.empty()) entries_[entry].problem = chain.fault;
  return bytes;
}

void FatVolume::readDirectory(const std::string& path, std::vector<std::uint8_t> bytes) {
  for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
    const std::uint8_t* e = &bytes[at];
    if (e[0] == 0x00) break;
    const std::uint8_t attr = e[11];
    if (e[0] == 0xE5 || attr == kAttrLongName || isDotEntry(e)) continue;
    if ((attr & kAttrVolume) != 0) {
      if (path.empty() && label_.empty()) label_ = trimmed(e, 11);
      continue;
    }
    if (entries_.size() >= kMaxEntries) return;
    std::string base = trimmed(e, 8);
    if (!base.empty() && base[0] == 0x05) base[0] = static_cast<char>(0xE5);
    const std::string extension = trimmed(e + 8, 3);
    DiskEntry entry;
    entry.directory = path;
    entry.name = base;
    if (!extension.empty()) entry.name.append(".").append(extension);
    entry.isDirectory = (attr & kAttrDirectory) != 0;
    entry.size = entry.isDirectory ? 0 : dword(e + 28);
    entry.stamp = {word(e + 24), word(e + 22)};
    if (!fitsDosName(base) || !fitsDosName(extension)) {
      entry.problem = "its name holds bytes that no DOS name has";
    }
    entries_.push_back(entry);
    chains_.emplace_back();
    const std::size_t index = entries_.size() - 1;
    const std::uint32_t first = word(e + 26);
    if (entry.isDirectory) {
      pending_.push_back({entries_[index].path(), first, index});
    } else {
      chains_[index] = followFile(first, entry.size, index);
      if (!chains_[index].fault.empty() && entries_[index].problem.empty()) {
        entries_[index].problem = chains_[index].fault;
      }
    }
  }
}

// The root directory sector by sector, as DOS searches it: up to a sector the image marks
// as bad, which is a fault of every open that would have to read it (one that finds its
// name before it, or the directory's end, never does).
std::vector<std::uint8_t> FatVolume::rootBytes() {
  std::vector<std::uint8_t> root(static_cast<std::size_t>(geometry_.rootBytes()));
  if (!image_.readAt(geometry_.rootOffset(), root)) return root;
  const std::size_t sector = geometry_.sectorBytes;
  for (std::size_t at = 0; at < root.size(); at += sector) {
    const std::size_t n = std::min(sector, root.size() - at);
    const IoFailure failure =
        image_.readAt(geometry_.rootOffset() + at, std::span(root).subspan(at, n));
    if (!failure) {
      for (std::size_t e = at; e < at + n; e += kEntryBytes) {
        if (root[e] == 0x00) return root;
      }
      continue;
    }
    rootFault_ = image_.faultAt(geometry_.rootOffset() + at, n);
    if (!rootFault_.empty()) rootFailure_ = failure;
    root.resize(at);
    return root;
  }
  return root;
}

void FatVolume::walkTree() {
  readDirectory("", rootBytes());
  // Breadth first, so that a directory's entries come after those of its parent.
  // Reading one adds its subdirectories at the end: no iterator would survive that.
  std::size_t next = 0;
  while (next < pending_.size()) {
    const PendingDirectory d = pending_[next++];
    readDirectory(d.path, directoryBytes(d.first, d.entry));
  }
  pending_.clear();
}

std::unique_ptr<DiskFileSystem> FatVolume::directory(const std::string& path) {
  return std::make_unique<FatDirectory>(*this, path);
}

}  // namespace intro
