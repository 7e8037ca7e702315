#include "disk/zip_disk.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "disk/held_file.h"
#include "disk/zip_directory.h"

namespace intro {
namespace {

// What the ZIP and the way its members are decoded; the openers share it. The member
// decoded last is kept, as the intro opens the same file again and again (the module's
// header, then each of its parts), and is at most kMaxZipMember.
struct ZipSource {
  std::shared_ptr<ImageBytes> file;
  std::shared_ptr<ZipInflater> inflater;
  std::size_t lastIndex = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> last;
};

// Why the member's bytes cannot be had, known from the directory alone; "" when they can.
std::string problemOf(const ZipMember& m) {
  if (m.encrypted()) return "it is encrypted, and " + std::string(kNoPasswordAdvice);
  if (!zipMethodReadable(m.method)) {
    const std::string name = zipMethodName(m);
    const std::string number = "method " + std::to_string(m.method);
    return "it is stored with " + (name == number ? number : number + " (" + name + ")") +
           ", which the intro does not read; unpack the archive with a tool that does and give "
           "-C the directory";
  }
  if (m.size > kMaxZipMember) {
    return "it declares " + std::to_string(m.size) + " bytes, more than the " +
           std::to_string(kMaxZipMember) + " the intro unpacks of a member (the largest floppy)";
  }
  return {};
}

// The member decoded afresh; a fault is told without the member's name, which the
// archive rules put before it.
FileSystem::OpenResult openMember(ZipSource& source, std::size_t index, const ZipMember& m,
                                  const MemberFault& fault) {
  if (source.last && source.lastIndex == index)
    return {std::make_unique<HeldFile>(source.last), {}};
  source.last.reset();  // before the next is decoded, so that memory holds one
  Result<std::vector<std::uint8_t>> bytes =
      decodeZipMember(*source.file, m, kMaxZipMember, source.inflater.get());
  if (!bytes) {
    const std::string& why = bytes.failure().what;
    const std::string named = m.name + ": ";
    fault(why.starts_with(named) ? why.substr(named.size()) : why);
    return {nullptr, IoFailure::critical(critical::kDataError)};
  }
  source.last = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
  source.lastIndex = index;
  return {std::make_unique<HeldFile>(source.last), {}};
}

ArchiveMember memberOf(const std::shared_ptr<ZipSource>& source, std::size_t index, ZipMember m) {
  ArchiveMember member;
  member.name = m.name;
  member.kind = m.isDirectory() ? ArchiveMember::Kind::directory
                : m.isLink()    ? ArchiveMember::Kind::link
                                : ArchiveMember::Kind::file;
  member.size = m.size;
  member.stamp = {m.dosDate, m.dosTime};
  if (member.kind != ArchiveMember::Kind::file) return member;
  member.method = zipMethodName(m);
  member.problem = problemOf(m);
  member.open = [source, index, m = std::move(m)](const MemberFault& fault) {
    return openMember(*source, index, m, fault);
  };
  return member;
}

}  // namespace

bool looksLikeZip(ImageBytes& file) {
  std::array<std::uint8_t, 4> head{};
  if (file.size() < head.size() || file.readAt(0, head)) return false;
  const auto signature = [](std::span<const std::uint8_t> b, std::size_t at, std::uint8_t c,
                            std::uint8_t d) {
    return b[at] == 'P' && b[at + 1] == 'K' && b[at + 2] == c && b[at + 3] == d;
  };
  if (signature(head, 0, 3, 4) || signature(head, 0, 5, 6)) return true;
  if (head[0] != 'M' || head[1] != 'Z') return false;
  // A self-extracting archive: the program, then the ZIP, its end record last but for a
  // comment of at most 64 KiB.
  const std::uint64_t tail = std::min<std::uint64_t>(file.size(), 22 + 0xFFFF);
  std::vector<std::uint8_t> end(static_cast<std::size_t>(tail));
  if (file.readAt(file.size() - tail, end)) return false;
  for (std::size_t at = 0; at + 4 <= end.size(); ++at) {
    if (signature(end, at, 5, 6)) return true;
  }
  return false;
}

Result<DiskContents> readZipDisk(std::shared_ptr<ImageBytes> file,
                                 std::shared_ptr<ZipInflater> inflater) {
  Result<std::vector<ZipMember>> directory = readZipDirectory(*file);
  if (!directory) return Failure{"the archive is damaged (" + directory.failure().what + ")"};
  auto source = std::make_shared<ZipSource>();
  source->file = std::move(file);
  source->inflater = std::move(inflater);
  ArchiveMembers members;
  for (std::size_t i = 0; i < directory->size(); ++i) {
    Result<void> added = members.add(memberOf(source, i, std::move((*directory)[i])));
    if (!added) return added.failure();
  }
  // The openers hold the source, and the contents hold them.
  return std::move(members).contents("ZIP");
}

}  // namespace intro
