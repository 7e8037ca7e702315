#include "disk/archive_members.h"

#include <algorithm>
#include <utility>

#include "disk/held_file.h"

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

// A file's bytes, up to the largest floppy's size; none when it is larger, a failure
// when a read fails.
Result<std::optional<std::vector<std::uint8_t>>> readImage(InputFile& file) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> chunk(kChunk);
  for (;;) {
    const InputFile::ReadResult r = file.read(chunk);
    if (r.failure) return Failure{"it cannot be read"};
    if (r.bytes == 0) return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
    if (bytes.size() + r.bytes > kMaxArchivedImage) {
      return std::optional<std::vector<std::uint8_t>>();
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(r.bytes));
  }
}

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

// An archive of one floppy image (an .imz): its bytes, read to at most the largest
// floppy's size, mounted; none when it is no such archive.
Result<std::optional<DiskContents>> ArchiveMembers::oneImage(const std::string& format) {
  const Member* sole = nullptr;
  for (const Member& m : members_) {
    if (m.entry.isDirectory) continue;
    if (sameDosName(m.entry.name, kArticleName) || sole) return std::optional<DiskContents>();
    sole = &m;
  }
  if (!sole || !sole->entry.problem.empty() || !sole->open ||
      sole->entry.size > kMaxArchivedImage) {
    return std::optional<DiskContents>();
  }
  std::string fault;
  const auto cannotRead = [&] {
    return Failure{fault.empty() ? sole->entry.name + ": it cannot be read" : fault};
  };
  FileSystem::OpenResult opened =
      sole->open([&](const std::string& reason) { fault = sole->entry.name + ": " + reason; });
  if (!opened.file) return cannotRead();
  // Bytes the reader holds whole already are mounted as they are, not copied.
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  if (const auto* held = dynamic_cast<const HeldFile*>(opened.file.get())) {
    bytes = held->bytes();
  } else {
    Result<std::optional<std::vector<std::uint8_t>>> read = readImage(*opened.file);
    if (!read) return cannotRead();
    if (!*read) return std::optional<DiskContents>();
    bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(**read));
  }
  if (bytes->size() > kMaxArchivedImage) return std::optional<DiskContents>();
  auto image = std::make_unique<SpanImageBytes>(*bytes);
  Result<std::unique_ptr<FatVolume>> volume = FatVolume::mount(*image);
  if (!volume) return std::optional<DiskContents>();
  return std::optional<DiskContents>(
      imageContents(std::move(image), std::move(*volume), format,
                    std::shared_ptr<void>(std::move(bytes), nullptr)));
}

Result<DiskContents> ArchiveMembers::contents(const std::string& format) && {
  Result<std::optional<DiskContents>> image = oneImage(format);
  if (!image) return image.failure();
  if (*image) return std::move(**image);
  auto table = std::make_shared<MemberTable>();
  table->members = std::move(members_);
  table->byPath = std::move(byPath_);
  DiskContents contents;
  contents.summary.kind = format;
  for (const Member& m : table->members) contents.summary.entries.push_back(m.entry);
  contents.directory = [table](const std::string& path) {
    return std::make_unique<MemberDirectory>(table, path);
  };
  contents.source = table;
  return contents;
}

}  // namespace intro
