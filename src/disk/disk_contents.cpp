#include "disk/disk_contents.h"

#include <utility>

namespace intro {
namespace {

// A volume with the bytes it reads and what they come from.
struct MountedImage {
  std::shared_ptr<void> source;
  std::unique_ptr<ImageBytes> bytes;
  std::unique_ptr<FatVolume> volume;
};

}  // namespace

std::string imageKind(const FatGeometry& geometry, std::string_view container) {
  std::string kind = geometry.kindName() +
                     (geometry.fromSize ? ", BPB missing or wrong: geometry taken from the size"
                                        : ", BPB as found");
  if (!container.empty()) kind.append(", in ").append(container);
  return kind;
}

DiskContents imageContents(std::unique_ptr<ImageBytes> bytes, std::unique_ptr<FatVolume> volume,
                           std::string_view container, std::shared_ptr<void> source) {
  auto image = std::make_shared<MountedImage>();
  image->source = std::move(source);
  image->bytes = std::move(bytes);
  image->volume = std::move(volume);
  DiskContents contents;
  contents.summary.kind = imageKind(image->volume->geometry(), container);
  contents.summary.label = image->volume->label();
  contents.summary.entries = image->volume->entries();
  FatVolume* mounted = image->volume.get();
  contents.directory = [mounted](const std::string& path) { return mounted->directory(path); };
  contents.source = std::move(image);
  return contents;
}

Result<PlayedDisk> playDisk(DiskContents contents, const std::string& path,
                            const std::optional<std::string>& wanted) {
  const std::string name = printableName(path);
  const Result<std::string> chosen =
      chooseMagazineDirectory(contents.summary.entries, wanted, name);
  if (!chosen) return chosen.failure();
  PlayedDisk disk;
  disk.summary = std::move(contents.summary);
  disk.summary.path = path;
  disk.summary.magazineDirectory = *chosen;
  disk.where = name + (chosen->empty() ? "" : ":/" + printableName(*chosen));
  disk.files = contents.directory(*chosen);
  disk.source = std::move(contents.source);
  return disk;
}

std::string faultLine(const PlayedDisk& disk) {
  const std::string& fault = disk.files->lastFault();
  if (fault.empty()) return {};
  // "NAME: reason", the name as the disk stores it.
  const std::size_t colon = fault.find(": ");
  if (colon == std::string::npos) return printableName(fault) + " in " + disk.where;
  return printableName(fault.substr(0, colon)) + " in " + disk.where + fault.substr(colon);
}

}  // namespace intro
