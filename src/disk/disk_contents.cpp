#include "disk/disk_contents.h"

#include <utility>

#include "disk/sector_image.h"

namespace intro {
namespace {

// A volume with the bytes it reads and what they come from.
struct MountedImage {
  std::shared_ptr<void> source;
  std::unique_ptr<ImageBytes> bytes;
  std::unique_ptr<FatVolume> volume;
};

// What a listing says of an image whose length is not its geometry's, "" when it is.
std::string lengthCondition(const FatGeometry& g, std::uint64_t size) {
  const std::uint64_t expected = std::uint64_t{g.totalSectors} * g.sectorBytes;
  if (size == expected) return {};
  const std::string sizes =
      std::to_string(size) + " bytes where its geometry needs " + std::to_string(expected);
  return size < expected ? "the image is cut short: " + sizes
                         : "the image is longer than its volume: " + sizes;
}

std::string joined(std::string a, const std::string& b) {
  if (b.empty()) return a;
  return a.empty() ? b : a + "; " + b;
}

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
  contents.summary.condition = lengthCondition(image->volume->geometry(), image->bytes->size());
  FatVolume* mounted = image->volume.get();
  contents.directory = [mounted](const std::string& path) { return mounted->directory(path); };
  contents.source = std::move(image);
  return contents;
}

Result<std::optional<DiskContents>> sectorImageContents(std::span<const std::uint8_t> file,
                                                        std::string_view container) {
  const SectorImageFormat format = sniffSectorImage(file);
  if (format == SectorImageFormat::none) return std::optional<DiskContents>();
  Result<SectorImage> read = readSectorImage(file);
  if (!read) return read.failure();
  auto bytes = std::make_unique<SectorImageBytes>(std::move(*read));
  const SectorImage& image = bytes->image();
  const std::string kind = image.kind();
  std::string comment = image.comment;
  const std::string condition = image.condition();
  Result<std::unique_ptr<FatVolume>> volume = FatVolume::mount(*bytes);
  if (!volume) {
    return Failure{"the " + kind + " image holds no volume the intro reads (" +
                   volume.failure().what + ")"};
  }
  DiskContents contents = imageContents(std::move(bytes), std::move(*volume), container);
  contents.summary.kind = kind + ": " + contents.summary.kind;
  contents.summary.comment = std::move(comment);
  // The flat image is the layout's, so its length is the sector image's to tell.
  contents.summary.condition = joined(condition, contents.summary.condition);
  return std::optional<DiskContents>(std::move(contents));
}

Result<std::optional<DiskContents>> heldImageContents(
    std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::string_view container) {
  Result<std::optional<DiskContents>> sectors = sectorImageContents(*bytes, container);
  if (!sectors || *sectors) return sectors;
  if (bytes->size() > kMaxHeldImage) return std::optional<DiskContents>();
  auto image = std::make_unique<SpanImageBytes>(*bytes);
  Result<std::unique_ptr<FatVolume>> volume = FatVolume::mount(*image);
  if (!volume) return std::optional<DiskContents>();
  return std::optional<DiskContents>(
      imageContents(std::move(image), std::move(*volume), container,
                    std::const_pointer_cast<std::vector<std::uint8_t>>(std::move(bytes))));
}

std::string imagesWithoutArticle(const DiskSummary& summary) {
  return std::to_string(summary.images.size()) + " disk images and no R2.ASC";
}

namespace {

// Of an archive of images, the one `wanted` starts with: the contents become that image's
// and `wanted` what follows it; `name` then names the image inside the archive.
Result<void> enterImage(DiskContents& contents, std::optional<std::string>& wanted,
                        std::string& name) {
  if (!wanted || !contents.image) return {};
  std::string rest = *wanted;
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.erase(0, 1);
  const std::size_t colon = rest.find(':');
  const std::string member = rest.substr(0, colon);
  for (const DiskSummary::HeldImage& held : contents.summary.images) {
    // Also as the messages print it ("/DISK\xC3\xA9.IMG"), where its bytes are no text:
    // the advice of a set names its images so, and the page's choices too.
    if (!sameDosName(held.path, member) && !sameDosName(printableName(held.path), member)) {
      continue;
    }
    // The contents are replaced by the image's: nothing of theirs is used after.
    const std::string inside = name + ":/" + printableName(held.path);
    Result<DiskContents> image = contents.image(held.path);
    if (!image) return Failure{"cannot play " + inside + ": " + image.failure().what};
    contents = std::move(*image);
    name = inside;
    wanted = colon == std::string::npos ? std::nullopt
                                        : std::optional<std::string>(rest.substr(colon + 1));
    return {};
  }
  return {};
}

// "2 disk images and no R2.ASC (/A.IMG, /B.IMG); name one, as in -C set.zip:/A.IMG".
std::string imageChoice(const DiskContents& contents, const std::string& name) {
  std::vector<std::string> paths;
  for (const DiskSummary::HeldImage& held : contents.summary.images) paths.push_back(held.path);
  return severalChoices(imagesWithoutArticle(contents.summary), paths, name);
}

// What a listing says of the magazine's place where the disk offers none or several.
std::string magazineNote(const DiskContents& contents, const std::string& name) {
  const std::vector<std::string> holders = articleDirectories(contents.summary.entries);
  if (holders.size() > 1 && !holders.front().empty()) {
    return "none chosen: " +
           severalChoices("R2.ASC in " + std::to_string(holders.size()) + " directories", holders,
                          name);
  }
  if (!holders.empty()) return {};
  if (contents.image) return "none chosen: " + imageChoice(contents, name);
  return "none: no R2.ASC on the disk";
}

}  // namespace

Result<PlayedDisk> playDisk(DiskContents contents, const std::string& path,
                            const std::optional<std::string>& wanted, DiskUse use) {
  std::string name = printableName(path);
  std::optional<std::string> within = wanted;
  if (Result<void> entered = enterImage(contents, within, name); !entered) {
    return entered.failure();
  }
  std::string note;
  if (!within) note = magazineNote(contents, name);
  if (use == DiskUse::play && contents.image && !note.empty()) {
    return Failure::usage(name + " holds " + imageChoice(contents, name));
  }
  Result<std::string> chosen = std::string();
  if (use == DiskUse::play || within || note.empty()) {
    chosen = chooseMagazineDirectory(contents.summary.entries, within, name);
  }
  if (!chosen) return chosen.failure();
  PlayedDisk disk;
  disk.summary = std::move(contents.summary);
  disk.summary.path = name;
  disk.summary.magazineDirectory = *chosen;
  disk.summary.magazine = std::move(note);
  disk.file = path;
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
