#include "disk/archive_members.h"

#include <algorithm>
#include <utility>

#include "disk/sha256.h"

namespace intro {
namespace {

using Member = ArchiveMembers::Member;

constexpr std::size_t kChunk = 64 * 1024;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

Failure twoMembersNamed(const std::string& path) {
  return Failure{"it holds two members named " + printableName(path) +
                 " (ignoring case), and a DOS disk holds one"};
}

std::string problemOf(const ArchiveMember& member) {
  if (!member.problem.empty()) return member.problem;
  switch (member.kind) {
    case ArchiveMember::Kind::link:
      return "it is a link to another member, which a DOS disk cannot hold";
    case ArchiveMember::Kind::device:
      return "it is no ordinary file";
    case ArchiveMember::Kind::file:
    case ArchiveMember::Kind::directory:
      break;
  }
  return {};
}

DiskEntry entryAt(const std::string& path) {
  DiskEntry e;
  const std::size_t slash = path.rfind('/');
  e.directory = slash == std::string::npos ? "" : path.substr(0, slash);
  e.name = slash == std::string::npos ? path : path.substr(slash + 1);
  return e;
}

struct MemberTable {
  std::vector<Member> members;
  std::map<std::string, std::size_t> byPath;
};

class MemberDirectory final : public DiskFileSystem {
 public:
  MemberDirectory(std::shared_ptr<const MemberTable> table, std::string path)
      : table_(std::move(table)), path_(std::move(path)) {}

  OpenResult openForReading(std::string_view name) override {
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) {
      return {nullptr, IoFailure::os(dos::kFileNotFound)};
    }
    const std::string path = path_.empty() ? std::string(name) : path_ + "/" + std::string(name);
    const auto found = table_->byPath.find(upper(path));
    if (found == table_->byPath.end()) return {nullptr, IoFailure::os(dos::kFileNotFound)};
    const Member& m = table_->members[found->second];
    if (m.entry.isDirectory) return {nullptr, IoFailure::os(dos::kAccessDenied)};
    if (!m.entry.problem.empty() || !m.open) {
      note()->fault = m.entry.name + ": " +
                      (m.entry.problem.empty() ? "its bytes cannot be had" : m.entry.problem);
      return {nullptr, IoFailure::os(dos::kAccessDenied)};
    }
    const std::shared_ptr<DiskFaultNote> told = note();
    return m.open([told, member = m.entry.name](const std::string& reason) {
      told->fault = member + ": " + reason;
    });
  }

 private:
  std::shared_ptr<const MemberTable> table_;
  std::string path_;
};

}  // namespace

Result<void> ArchiveMembers::add(ArchiveMember member) {
  const std::string path = archiveMemberPath(member.name);
  if (path.empty()) {
    if (archiveMemberPath(member.name + "/x") == "x") return {};
    return Failure{"its member " + printableName(member.name) +
                   " names a place outside the archive"};
  }
  if (++added_ > kMaxArchiveMembers) {
    return Failure{"it holds more than " + std::to_string(kMaxArchiveMembers) +
                   " members, more than any disk"};
  }
  DiskEntry e = entryAt(path);
  if (Result<void> parents = addDirectories(e.directory); !parents) return parents;
  // Spelled as the directory was first, so that a listing and its paths agree.
  if (!e.directory.empty()) e.directory = members_[byPath_.at(upper(e.directory))].entry.path();
  const bool isDirectory = member.kind == ArchiveMember::Kind::directory;
  if (const auto known = byPath_.find(upper(path)); known != byPath_.end()) {
    DiskEntry& entry = members_[known->second].entry;
    if (!isDirectory || !entry.isDirectory) return twoMembersNamed(path);
    // A directory's own entry takes the place of the one its members implied.
    entry.stamp = member.stamp;
    return {};
  }
  e.isDirectory = isDirectory;
  e.size = isDirectory ? 0 : member.size;
  e.stamp = member.stamp;
  e.method = std::move(member.method);
  e.problem = problemOf(member);
  byPath_.emplace(upper(path), members_.size());
  members_.push_back({std::move(e), isDirectory ? MemberOpener() : std::move(member.open)});
  return {};
}

// The directories of `directory`'s path that are not known yet, from the top down.
Result<void> ArchiveMembers::addDirectories(const std::string& directory) {
  std::vector<std::string> missing;
  for (std::string at = directory; !at.empty();) {
    if (const auto known = byPath_.find(upper(at)); known != byPath_.end()) {
      if (!members_[known->second].entry.isDirectory) return twoMembersNamed(at);
      break;
    }
    missing.push_back(at);
    const std::size_t slash = at.rfind('/');
    at.resize(slash == std::string::npos ? 0 : slash);
  }
  std::reverse(missing.begin(), missing.end());
  for (const std::string& path : missing) {
    DiskEntry e = entryAt(path);
    e.isDirectory = true;
    byPath_.emplace(upper(path), members_.size());
    members_.push_back({std::move(e), {}});
  }
  return {};
}

namespace {

// A disk set is a few images; an archive of more files is no set, and reading each of
// them whole would cost time of the archive's size.
constexpr std::size_t kMaxSetFiles = 64;
// A FILE_ID.DIZ or .NFO beside the image: short, and text throughout.
constexpr std::size_t kMaxTextMember = std::size_t{1} << 20;

using Held = std::shared_ptr<const std::vector<std::uint8_t>>;

// The member's bytes, read whole: none when it is longer than `cap`; a failure tells the
// member's reason.
Result<std::optional<Held>> readMember(const Member& m, std::uint64_t cap) {
  if (!m.entry.problem.empty() || !m.open) {
    return Failure{m.entry.name + ": " +
                   (m.entry.problem.empty() ? "its bytes cannot be had" : m.entry.problem)};
  }
  if (m.entry.size > cap) return std::optional<Held>();
  std::string fault;
  const auto cannotRead = [&] {
    return Failure{fault.empty() ? m.entry.name + ": it cannot be read" : fault};
  };
  FileSystem::OpenResult opened =
      m.open([&](const std::string& reason) { fault = m.entry.name + ": " + reason; });
  if (!opened.file) return cannotRead();
  // Bytes the reader holds whole already (a decoded ZIP member) are kept as they are,
  // not copied.
  if (Held held = opened.file->heldBytes()) {
    if (held->size() > cap) return std::optional<Held>();
    return std::optional<Held>(std::move(held));
  }
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  std::vector<std::uint8_t> chunk(kChunk);
  for (;;) {
    const InputFile::ReadResult r = opened.file->read(chunk);
    if (r.failure) return cannotRead();
    if (r.bytes == 0) break;
    if (bytes->size() + r.bytes > cap) return std::optional<Held>();
    bytes->insert(bytes->end(), chunk.begin(),
                  chunk.begin() + static_cast<std::ptrdiff_t>(r.bytes));
  }
  return std::optional<Held>(Held(std::move(bytes)));
}

// Text and nothing else: the line ends, tabs, form feeds, the end-of-file mark and the
// escapes of ANSI art, and any byte of code page 437's letters and lines.
bool isTextOnly(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() <= kMaxTextMember &&
         std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) {
           return b >= 0x20 || b == '\t' || b == '\n' || b == '\r' || b == 0x0C || b == 0x1A ||
                  b == 0x1B;
         });
}

// The image of the member at `path` of `table`, for an archive of several.
Result<DiskContents> memberImage(const MemberTable& table, const std::string& path,
                                 const std::string& format) {
  const auto found = table.byPath.find(upper(path));
  if (found == table.byPath.end()) return Failure{printableName(path) + ": no such member"};
  const Member& m = table.members[found->second];
  Result<std::optional<Held>> bytes = readMember(m, kMaxSectorImageFile);
  if (!bytes) return bytes.failure();
  if (!*bytes) return Failure{m.entry.name + ": it is larger than any floppy image"};
  Result<std::optional<DiskContents>> image = heldImageContents(**bytes, format);
  if (!image) return Failure{m.entry.name + ": " + image.failure().what};
  if (!*image) return Failure{m.entry.name + ": it is no disk image the intro reads"};
  return std::move(**image);
}

}  // namespace

// An archive of disk images without R2.ASC: one image (an .imz), beside which text-only
// members (a FILE_ID.DIZ, an .NFO) do not count, is played as that image; several are a
// set to choose from. Each file is read whole, to at most the largest image's size; the
// images are told with their SHA-256. None when the archive holds anything else.
Result<std::optional<ArchiveMembers::ImageSet>> ArchiveMembers::images(const std::string& format) {
  std::vector<const Member*> files;
  for (const Member& m : members_) {
    if (m.entry.isDirectory) continue;
    if (sameDosName(m.entry.name, kArticleName) || files.size() == kMaxSetFiles) {
      return std::optional<ImageSet>();
    }
    files.push_back(&m);
  }
  ImageSet set;
  for (const Member* m : files) {
    // A member whose bytes cannot be had (encrypted, too large, of an unknown method) is
    // listed with its reason as any other file, not taken for a broken image.
    if (!m->entry.problem.empty()) return std::optional<ImageSet>();
    Result<std::optional<Held>> bytes = readMember(*m, kMaxSectorImageFile);
    // Of an archive of one file, why its image cannot be had is the archive's fault.
    if (!bytes)
      return files.size() == 1 ? Result<std::optional<ImageSet>>(bytes.failure())
                               : std::optional<ImageSet>();
    if (!*bytes) return std::optional<ImageSet>();
    Result<std::optional<DiskContents>> image = heldImageContents(**bytes, format);
    if (!image) {
      if (files.size() == 1) return Failure{m->entry.name + ": " + image.failure().what};
      return std::optional<ImageSet>();
    }
    if (!*image) {
      if (!isTextOnly(***bytes)) return std::optional<ImageSet>();
      continue;
    }
    set.held.push_back({m->entry.path(), (*image)->summary.kind, sha256Hex(***bytes)});
    // Only the first is kept: a set's others are read again when one is chosen.
    if (!set.first) set.first = std::move(**image);
  }
  if (set.held.empty()) return std::optional<ImageSet>();
  return std::optional<ImageSet>(std::move(set));
}

std::string isoVolumeLabel(std::span<const std::uint8_t> descriptor) {
  constexpr std::string_view kStandard = "CD001";
  if (descriptor.size() < 72 || descriptor[0] != 1 ||
      !std::equal(kStandard.begin(), kStandard.end(), descriptor.begin() + 1)) {
    return {};
  }
  std::string label(descriptor.begin() + 40, descriptor.begin() + 72);
  while (!label.empty() && (label.back() == ' ' || label.back() == '\0')) label.pop_back();
  return label;
}

Result<DiskContents> ArchiveMembers::contents(const std::string& format,
                                              const std::string& label) && {
  Result<std::optional<ImageSet>> set = images(format);
  if (!set) return set.failure();
  if (*set && (*set)->held.size() == 1) {
    DiskContents one = std::move(*(*set)->first);
    one.summary.images = std::move((*set)->held);
    return one;
  }
  auto table = std::make_shared<MemberTable>();
  table->members = std::move(members_);
  table->byPath = std::move(byPath_);
  DiskContents contents;
  contents.summary.kind = format;
  contents.summary.label = label;
  for (const Member& m : table->members) contents.summary.entries.push_back(m.entry);
  contents.directory = [table](const std::string& path) {
    return std::make_unique<MemberDirectory>(table, path);
  };
  contents.source = table;
  if (*set) {
    contents.summary.images = std::move((*set)->held);
    contents.image = [table, format](const std::string& path) {
      return memberImage(*table, path, format);
    };
  }
  return contents;
}

}  // namespace intro
