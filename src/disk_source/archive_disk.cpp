#include "disk_source/archive_disk.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <set>
#include <span>

#include "disk_source/disk_source.h"

namespace intro {
namespace {

constexpr std::size_t kBlock = 64 * 1024;
constexpr int kAccessDenied = 5;
constexpr int kDataError = 4;
// More members than a 2.88M floppy of empty files could hold many times over: the list of
// an archive that claims millions would cost memory of its own size.
constexpr std::size_t kMaxMembers = 65536;

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

// Only the formats a magazine came in, and only filters the library runs itself: never
// one that names files of this machine (mtree) or starts another program.
// The archive's bytes: a file by its name, or bytes held in memory.
struct ArchiveSource {
  std::string path;
  std::span<const std::uint8_t> bytes;
};

ArchivePtr openReader(const ArchiveSource& source) {
  ArchivePtr a(archive_read_new());
  if (!a) return nullptr;
  archive_read_support_format_zip(a.get());
  archive_read_support_format_7zip(a.get());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  archive_read_support_format_lha(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_format_iso9660(a.get());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_filter_bzip2(a.get());
  archive_read_support_filter_xz(a.get());
  const int opened =
      source.path.empty()
          ? archive_read_open_memory(a.get(), source.bytes.data(), source.bytes.size())
          : archive_read_open_filename(a.get(), source.path.c_str(), kBlock);
  if (opened != ARCHIVE_OK) return nullptr;
  return a;
}

std::string errorOf(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "the archive library gave no reason";
}

std::string formatNameOf(int format) {
  switch (format & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_ZIP:
      return "ZIP";
    case ARCHIVE_FORMAT_7ZIP:
      return "7-Zip";
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
      return "RAR";
    case ARCHIVE_FORMAT_LHA:
      return "LHA";
    case ARCHIVE_FORMAT_TAR:
      return "tar";
    case ARCHIVE_FORMAT_ISO9660:
      return "ISO 9660";
    default:
      return "archive";
  }
}

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

// The reason a member cannot be decompressed, with what to do where one is known.
std::string decompressionFault(const std::string& message, const std::string& archiveName) {
  for (const char* method : {"shrinking", "reduced", "imploded"}) {
    if (message.find(method) != std::string::npos) {
      std::string fault = "it is stored with a PKZIP 1 method the archive library cannot read (";
      fault.append(message).append("); unpack the archive with unzip (unzip ").append(archiveName);
      fault += " -d DIR), which reads PKZIP 1's Shrink, Reduce and Implode, and give -C DIR";
      return fault;
    }
  }
  return "it cannot be decompressed (" + message + "); the archive is damaged";
}

struct Member {
  std::size_t index;  // its place among the archive's headers
  std::size_t entry;  // its place in entries
  std::string refusal;
};

class ArchiveMemberFile final : public InputFile {
 public:
  ArchiveMemberFile(ArchivePtr a, std::string name, std::shared_ptr<DiskFaultNote> note,
                    std::string archiveName)
      : a_(std::move(a)),
        name_(std::move(name)),
        note_(std::move(note)),
        archiveName_(std::move(archiveName)) {}

  // The first bytes, read at the open, so that a member that cannot be decompressed
  // fails there and no part of it is ever used.
  IoFailure prefetch() {
    const la_ssize_t n = archive_read_data(a_.get(), first_.data(), first_.size());
    if (n < 0) return fault();
    firstBytes_ = static_cast<std::size_t>(n);
    return {};
  }

  ReadResult read(std::span<std::uint8_t> into) override {
    if (firstAt_ < firstBytes_) {
      const std::size_t n = std::min(into.size(), firstBytes_ - firstAt_);
      std::copy_n(first_.begin() + static_cast<std::ptrdiff_t>(firstAt_), n, into.begin());
      firstAt_ += n;
      return {n, {}};
    }
    const la_ssize_t n = archive_read_data(a_.get(), into.data(), into.size());
    if (n < 0) return {0, fault()};
    return {static_cast<std::size_t>(n), {}};
  }

 private:
  IoFailure fault() {
    note_->fault = name_ + ": " + decompressionFault(errorOf(a_.get()), archiveName_);
    return IoFailure::critical(kDataError);
  }

  ArchivePtr a_;
  std::string name_;
  std::shared_ptr<DiskFaultNote> note_;
  std::string archiveName_;
  std::array<std::uint8_t, 4096> first_{};
  std::size_t firstBytes_ = 0;
  std::size_t firstAt_ = 0;
};

class LibArchiveDisk;

class ArchiveDirectory final : public DiskFileSystem {
 public:
  ArchiveDirectory(const LibArchiveDisk& disk, std::string path)
      : disk_(disk), path_(std::move(path)) {}
  OpenResult openForReading(std::string_view name) override;

 private:
  const LibArchiveDisk& disk_;
  std::string path_;
};

class LibArchiveDisk final : public ArchiveDisk {
 public:
  LibArchiveDisk(ArchiveSource source, std::string name)
      : source_(std::move(source)), name_(std::move(name)) {}

  Result<void> scan() {
    ArchivePtr a = openReader(source_);
    if (!a) return Failure{"it cannot be opened as an archive"};
    archive_entry* header = nullptr;
    std::set<std::string> paths;
    for (std::size_t index = 0;; ++index) {
      const int status = archive_read_next_header(a.get(), &header);
      if (status == ARCHIVE_EOF) break;
      if (status < ARCHIVE_WARN)
        return Failure{"the archive is damaged (" + errorOf(a.get()) + ")"};
      if (index == 0) format_ = formatNameOf(archive_format(a.get()));
      if (index >= kMaxMembers) {
        return Failure{"it holds more than " + std::to_string(kMaxMembers) +
                       " members, more than any disk"};
      }
      if (Result<void> added = add(header, index, paths); !added) return added;
      archive_read_data_skip(a.get());
    }
    if (format_.empty()) format_ = formatNameOf(archive_format(a.get()));
    return findImage();
  }

  const std::string& formatName() const override { return format_; }
  const std::vector<DiskEntry>& entries() const override { return entries_; }
  const std::optional<std::vector<std::uint8_t>>& image() const override { return image_; }
  std::unique_ptr<DiskFileSystem> directory(const std::string& path) override {
    return std::make_unique<ArchiveDirectory>(*this, path);
  }

  // The member `name` of `directory`, read up to its data.
  FileSystem::OpenResult open(const std::string& directory, std::string_view name,
                              const std::shared_ptr<DiskFaultNote>& note) const {
    for (const Member& m : members_) {
      const DiskEntry& e = entries_[m.entry];
      if (e.directory != directory || !sameDosName(e.name, name)) continue;
      if (!m.refusal.empty()) {
        note->fault = e.name + ": " + m.refusal;
        return {nullptr, IoFailure::os(kAccessDenied)};
      }
      ArchivePtr a = openReader(source_);
      archive_entry* header = nullptr;
      for (std::size_t i = 0; a && i <= m.index; ++i) {
        if (archive_read_next_header(a.get(), &header) < ARCHIVE_WARN) a.reset();
      }
      if (!a) {
        note->fault = e.name + ": the archive changed or is damaged";
        return {nullptr, IoFailure::critical(kDataError)};
      }
      auto file = std::make_unique<ArchiveMemberFile>(std::move(a), e.name, note, name_);
      if (const IoFailure failure = file->prefetch()) return {nullptr, failure};
      return {std::move(file), {}};
    }
    for (const DiskEntry& e : entries_) {
      if (e.isDirectory && e.directory == directory && sameDosName(e.name, name)) {
        return {nullptr, IoFailure::os(kAccessDenied)};
      }
    }
    return {nullptr, IoFailure::os(2)};
  }

 private:
  Result<void> add(archive_entry* header, std::size_t index, std::set<std::string>& paths) {
    const char* raw = archive_entry_pathname(header);
    const std::string path = archiveMemberPath(raw ? raw : "");
    if (path.empty()) {
      const std::string shown = printableName(raw ? raw : "");
      if (raw && archiveMemberPath((std::string(raw) + "/x").c_str()) == "x") return {};  // "./"
      return Failure{"its member " + shown + " names a place outside the archive"};
    }
    const mode_t type = archive_entry_filetype(header);
    if (!paths.insert(upper(path)).second) {
      if (type == AE_IFDIR) return {};
      return Failure{"it holds two members named " + printableName(path) +
                     " (ignoring case), and a DOS disk holds one"};
    }
    const std::size_t slash = path.rfind('/');
    addDirectories(slash == std::string::npos ? "" : path.substr(0, slash), paths);
    DiskEntry e;
    e.directory = slash == std::string::npos ? "" : path.substr(0, slash);
    e.name = slash == std::string::npos ? path : path.substr(slash + 1);
    e.isDirectory = type == AE_IFDIR;
    e.size = archive_entry_size_is_set(header)
                 ? static_cast<std::uint64_t>(archive_entry_size(header))
                 : 0;
    e.stamp = dosStampOf(archive_entry_mtime(header));
    std::string refusal;
    if (archive_entry_is_encrypted(header)) {
      refusal =
          "it is encrypted, and the intro asks for no password; unpack the archive with its "
          "password and give -C the directory";
    } else if (type == AE_IFLNK || archive_entry_hardlink(header) != nullptr) {
      refusal = "it is a link to another member, which a DOS disk cannot hold";
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      refusal = "it is no ordinary file";
    }
    e.problem = refusal;
    if (!e.isDirectory) {
      const std::size_t at = entries_.size();
      entries_.push_back(e);
      members_.push_back({index, at, refusal});
      return {};
    }
    // A directory's own entry takes the place of the one its members implied.
    for (DiskEntry& known : entries_) {
      if (known.isDirectory && known.path() == e.path()) {
        known.stamp = e.stamp;
        return {};
      }
    }
    entries_.push_back(e);
    return {};
  }

  void addDirectories(const std::string& directory, std::set<std::string>& paths) {
    if (directory.empty()) return;
    const std::size_t slash = directory.rfind('/');
    addDirectories(slash == std::string::npos ? "" : directory.substr(0, slash), paths);
    const bool known = std::any_of(entries_.begin(), entries_.end(), [&](const DiskEntry& e) {
      return e.isDirectory && e.path() == directory;
    });
    if (known) return;
    paths.insert(upper(directory));
    DiskEntry e;
    e.directory = slash == std::string::npos ? "" : directory.substr(0, slash);
    e.name = slash == std::string::npos ? directory : directory.substr(slash + 1);
    e.isDirectory = true;
    entries_.push_back(e);
  }

  // An archive of one floppy image (an .imz): its bytes, read to at most the largest
  // floppy's size.
  Result<void> findImage() {
    const bool hasArticle = std::any_of(entries_.begin(), entries_.end(), [](const DiskEntry& e) {
      return !e.isDirectory && sameDosName(e.name, kArticleName);
    });
    if (hasArticle || members_.size() != 1 || !members_[0].refusal.empty()) return {};
    const DiskEntry& e = entries_[members_[0].entry];
    if (e.size > kMaxArchivedImage) return {};
    auto note = std::make_shared<DiskFaultNote>();
    FileSystem::OpenResult opened = open(e.directory, e.name, note);
    if (!opened.file)
      return Failure{note->fault.empty() ? "its one member cannot be read" : note->fault};
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chunk(kBlock);
    for (;;) {
      const InputFile::ReadResult r = opened.file->read(chunk);
      if (r.failure) return Failure{note->fault};
      if (r.bytes == 0) break;
      if (bytes.size() + r.bytes > kMaxArchivedImage) return {};
      bytes.insert(bytes.end(), chunk.begin(),
                   chunk.begin() + static_cast<std::ptrdiff_t>(r.bytes));
    }
    image_ = std::move(bytes);
    imageName_ = e.path();
    return {};
  }

  ArchiveSource source_;
  std::string name_;  // as the messages name it
  std::string format_;
  std::vector<DiskEntry> entries_;
  std::vector<Member> members_;
  std::optional<std::vector<std::uint8_t>> image_;
  std::string imageName_;
};

FileSystem::OpenResult ArchiveDirectory::openForReading(std::string_view name) {
  return disk_.open(path_, name, note());
}

}  // namespace

bool looksLikeArchive(const std::string& path) {
  ArchivePtr a = openReader({path, {}});
  if (!a) return false;
  archive_entry* header = nullptr;
  const int status = archive_read_next_header(a.get(), &header);
  // A format was chosen: an archive, damaged or not.
  return status >= ARCHIVE_WARN || archive_format(a.get()) != 0;
}

Result<std::unique_ptr<ArchiveDisk>> openArchive(const std::string& path) {
  auto disk = std::make_unique<LibArchiveDisk>(ArchiveSource{path, {}}, printableName(path));
  if (Result<void> scanned = disk->scan(); !scanned) return scanned.failure();
  return std::unique_ptr<ArchiveDisk>(std::move(disk));
}

Result<std::unique_ptr<ArchiveDisk>> openArchiveInMemory(std::span<const std::uint8_t> bytes) {
  auto disk = std::make_unique<LibArchiveDisk>(ArchiveSource{{}, bytes}, "the archive");
  if (Result<void> scanned = disk->scan(); !scanned) return scanned.failure();
  return std::unique_ptr<ArchiveDisk>(std::move(disk));
}

}  // namespace intro
