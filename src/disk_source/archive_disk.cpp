#include "disk_source/archive_disk.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "disk/archive_members.h"
#include "disk_source/disk_source.h"
#include "host/shared_library.h"

namespace intro {
namespace {

// libarchive is loaded from the system's shared library when the first archive is read,
// so a run from a directory or an image never loads it (nor the decompressors it links).
// Each function it is called for is a pointer of the function's own name here, found by
// the calls below before the library's declarations, so that they read as its calls.
// clang-format off
#define INTRO_ARCHIVE_FUNCTIONS(F) \
  F(archive_entry_filetype) \
  F(archive_entry_hardlink) \
  F(archive_entry_is_encrypted) \
  F(archive_entry_mtime) \
  F(archive_entry_pathname) \
  F(archive_entry_size) \
  F(archive_entry_size_is_set) \
  F(archive_error_string) \
  F(archive_filter_code) \
  F(archive_filter_name) \
  F(archive_format) \
  F(archive_read_data) \
  F(archive_read_data_skip) \
  F(archive_read_free) \
  F(archive_read_has_encrypted_entries) \
  F(archive_read_new) \
  F(archive_read_next_header) \
  F(archive_read_open_filename) \
  F(archive_read_open_memory) \
  F(archive_read_support_filter_bzip2) \
  F(archive_read_support_filter_gzip) \
  F(archive_read_support_filter_xz) \
  F(archive_read_support_format_7zip) \
  F(archive_read_support_format_iso9660) \
  F(archive_read_support_format_lha) \
  F(archive_read_support_format_rar) \
  F(archive_read_support_format_rar5) \
  F(archive_read_support_format_raw) \
  F(archive_read_support_format_tar) \
  F(archive_read_support_format_zip)
// clang-format on

// `name` is a declarator, which parentheses would not leave one.
#define INTRO_POINTER(name) decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
INTRO_ARCHIVE_FUNCTIONS(INTRO_POINTER)
#undef INTRO_POINTER

constexpr char kUnpackInstead[] = "; install it, or unpack the archive and give -C the directory";

// Loaded once; the answer, a failure too, stands for the rest of the run.
const Result<void>& archiveLibrary() {
  static const Result<void> loaded = []() -> Result<void> {
    const Result<SharedLibrary> library = SharedLibrary::open(
        INTRO_ARCHIVES_SONAME, INTRO_ARCHIVES_PACKAGE, "archives need libarchive");
    if (!library) return Failure{library.failure().what + kUnpackInstead};
    Result<void> bound;
#define INTRO_BIND(name) \
  if (bound) bound = library->bind(name, #name);
    INTRO_ARCHIVE_FUNCTIONS(INTRO_BIND)
#undef INTRO_BIND
    if (!bound) return Failure{bound.failure().what + kUnpackInstead};
    return bound;
  }();
  return loaded;
}

constexpr std::size_t kBlock = 64 * 1024;

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

// The archive's bytes: a file by its name, or bytes held in memory.
struct ArchiveSource {
  std::string path;
  std::span<const std::uint8_t> bytes;
  std::string name;  // as the messages name it
};

// Only the formats a magazine came in, and only filters the library runs itself: never
// one that names files of this machine (mtree) or starts another program.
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

// The reason a member cannot be decompressed.
std::string decompressionFault(const std::string& message) {
  return "it cannot be decompressed (" + message + "); the archive is damaged";
}

// Why the archive's headers cannot be read: a sound archive whose list of members is
// encrypted (7z -mhe) is no damaged one.
Failure headerFault(archive* a) {
  const std::string message = errorOf(a);
  if (archive_read_has_encrypted_entries(a) == 1 ||
      message.find("encrypted") != std::string::npos) {
    return Failure{"its list of members is encrypted, and " + std::string(kNoPasswordAdvice)};
  }
  return Failure{"the archive is damaged (" + message + ")"};
}

class ArchiveMemberFile final : public InputFile {
 public:
  ArchiveMemberFile(ArchivePtr a, MemberFault fault) : a_(std::move(a)), fault_(std::move(fault)) {}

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
    fault_(decompressionFault(errorOf(a_.get())));
    return IoFailure::critical(critical::kDataError);
  }

  ArchivePtr a_;
  MemberFault fault_;
  std::array<std::uint8_t, 4096> first_{};
  std::size_t firstBytes_ = 0;
  std::size_t firstAt_ = 0;
};

// The member at `index` among the archive's headers, read up to its data.
FileSystem::OpenResult openMember(const std::shared_ptr<const ArchiveSource>& source,
                                  std::size_t index, const MemberFault& fault) {
  ArchivePtr a = openReader(*source);
  archive_entry* header = nullptr;
  for (std::size_t i = 0; a && i <= index; ++i) {
    if (archive_read_next_header(a.get(), &header) < ARCHIVE_WARN) a.reset();
  }
  if (!a) {
    fault("the archive changed or is damaged");
    return {nullptr, IoFailure::critical(critical::kDataError)};
  }
  auto file = std::make_unique<ArchiveMemberFile>(std::move(a), fault);
  if (const IoFailure failure = file->prefetch()) return {nullptr, failure};
  return {std::move(file), {}};
}

ArchiveMember::Kind kindOf(archive_entry* header) {
  const mode_t type = archive_entry_filetype(header);
  if (type == AE_IFDIR) return ArchiveMember::Kind::directory;
  if (type == AE_IFLNK || archive_entry_hardlink(header) != nullptr) {
    return ArchiveMember::Kind::link;
  }
  return type == AE_IFREG ? ArchiveMember::Kind::file : ArchiveMember::Kind::device;
}

ArchiveMember memberOf(archive_entry* header) {
  ArchiveMember member;
  const char* raw = archive_entry_pathname(header);
  member.name = raw ? raw : "";
  member.kind = kindOf(header);
  if (archive_entry_size_is_set(header)) {
    member.size = static_cast<std::uint64_t>(archive_entry_size(header));
  }
  member.stamp = dosStampOf(archive_entry_mtime(header));
  if (archive_entry_is_encrypted(header)) {
    member.problem = "it is encrypted, and " + std::string(kNoPasswordAdvice);
  }
  return member;
}

// "tar", "tar (gzip)": the format, and the compressor around it where there is one.
std::string kindOf(archive* a) {
  std::string kind = formatNameOf(archive_format(a));
  const char* compressor = archive_filter_name(a, 0);
  if (archive_filter_code(a, 0) != ARCHIVE_FILTER_NONE && compressor) {
    kind.append(" (").append(compressor).append(")");
  }
  return kind;
}

// An ISO 9660 volume's identifier, read from its primary volume descriptor.
std::string labelOf(const ArchiveSource& source, const std::string& format) {
  constexpr std::size_t kDescriptor = 32768;
  if (format != "ISO 9660") return {};
  std::array<std::uint8_t, 72> head{};
  if (source.path.empty()) {
    if (source.bytes.size() < kDescriptor + head.size()) return {};
    return isoVolumeLabel(source.bytes.subspan(kDescriptor, head.size()));
  }
  const int fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  const ssize_t n = ::pread(fd, head.data(), head.size(), kDescriptor);
  ::close(fd);
  return n == static_cast<ssize_t>(head.size()) ? isoVolumeLabel(head) : std::string();
}

Result<DiskContents> read(ArchiveSource given) {
  auto source = std::make_shared<const ArchiveSource>(std::move(given));
  ArchivePtr a = openReader(*source);
  if (!a) return Failure{"it cannot be opened as an archive"};
  ArchiveMembers members;
  archive_entry* header = nullptr;
  std::string format;
  for (std::size_t index = 0;; ++index) {
    const int status = archive_read_next_header(a.get(), &header);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) return headerFault(a.get());
    if (index == 0) format = kindOf(a.get());
    ArchiveMember member = memberOf(header);
    member.open = [source, index](const MemberFault& fault) {
      return openMember(source, index, fault);
    };
    if (Result<void> added = members.add(std::move(member)); !added) return added.failure();
    archive_read_data_skip(a.get());
  }
  if (format.empty()) format = kindOf(a.get());
  // The openers hold the source, and the contents hold them.
  return std::move(members).contents(format, labelOf(*source, format));
}

}  // namespace

bool looksLikeArchive(const std::string& path) {
  // Without the library it is taken for one where it starts like one, and refused with
  // the reason.
  if (!archiveLibrary()) return startsLikeArchive(path);
  ArchivePtr a = openReader({path, {}, {}});
  if (!a) return false;
  archive_entry* header = nullptr;
  const int status = archive_read_next_header(a.get(), &header);
  // A format was chosen: an archive, damaged or not.
  return status >= ARCHIVE_WARN || archive_format(a.get()) != 0;
}

Result<std::optional<Decompressed>> decompressedFile(const std::string& path, std::uint64_t cap) {
  using Bytes = std::optional<Decompressed>;
  // Without the library the file is not told compressed here; looksLikeArchive then
  // refuses it with the reason.
  if (!archiveLibrary()) return Bytes();
  ArchivePtr a(archive_read_new());
  if (!a) return Bytes();
  archive_read_support_filter_gzip(a.get());
  archive_read_support_filter_bzip2(a.get());
  archive_read_support_filter_xz(a.get());
  archive_read_support_format_raw(a.get());
  archive_entry* header = nullptr;
  if (archive_read_open_filename(a.get(), path.c_str(), kBlock) != ARCHIVE_OK ||
      archive_read_next_header(a.get(), &header) < ARCHIVE_WARN ||
      archive_filter_code(a.get(), 0) == ARCHIVE_FILTER_NONE) {
    return Bytes();
  }
  Decompressed out;
  const char* name = archive_filter_name(a.get(), 0);
  out.compressor = name ? name : "a compressor";
  std::vector<std::uint8_t>& bytes = out.bytes;
  std::array<std::uint8_t, kBlock> chunk{};
  for (;;) {
    const la_ssize_t n = archive_read_data(a.get(), chunk.data(), chunk.size());
    if (n < 0) return Failure{"it cannot be decompressed (" + errorOf(a.get()) + ")"};
    if (n == 0) return Bytes(std::move(out));
    if (bytes.size() + static_cast<std::size_t>(n) > cap) {
      return Failure{"decompressed it is larger than " + std::to_string(cap) +
                     " bytes, larger than any floppy image"};
    }
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
}

Result<DiskContents> readArchive(const std::string& path) {
  if (const Result<void>& library = archiveLibrary(); !library) return library.failure();
  return read({path, {}, printableName(path)});
}

Result<DiskContents> readArchiveInMemory(std::span<const std::uint8_t> bytes) {
  if (const Result<void>& library = archiveLibrary(); !library) return library.failure();
  return read({{}, bytes, "the archive"});
}

}  // namespace intro
