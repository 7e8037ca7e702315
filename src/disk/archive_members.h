#pragma once
// An archive as the magazine's disk, whatever reads it (libarchive on this machine, the
// page's own ZIP reading in a browser): the reader hands over what it knows of each
// member and a way to open its bytes, and every rule of an archive as a disk is applied
// here, once.
//
// A member whose name climbs out (../, an absolute name, a drive letter) or two members
// of one name (ignoring case, a file and a directory alike) make the archive refused
// whole; the directories the names imply are there even where the archive has no entry
// for them. A member the reader cannot give the bytes of (encrypted, a method it does not
// read), a link or a device is listed with its reason and opens as access denied (DOS 5);
// a failure while its bytes are read is a data error (critical 4) whose reason is told.
// An archive that holds no R2.ASC and one disk image (a FAT volume of at most
// kMaxArchivedImage bytes, an ImageDisk or TeleDisk image), with nothing beside it but
// text-only members (a FILE_ID.DIZ, an .NFO), is played as that image; one of several
// images is played where the user names its member (playDisk). Its listing gives each
// image's SHA-256.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disk/disk_contents.h"
#include "disk/disk_tree.h"
#include "runtime/file_system.h"
#include "runtime/result.h"

namespace intro {

// The largest floppy is 2.88M; an archived image larger than this is no floppy.
inline constexpr std::uint64_t kMaxArchivedImage = kMaxHeldImage;
// More members than a 2.88M floppy of empty files could hold many times over: the list of
// an archive that claims millions would cost memory of its own size.
inline constexpr std::size_t kMaxArchiveMembers = 65536;
// What to do with an archive whose members, or whose list of them, are encrypted.
inline constexpr std::string_view kNoPasswordAdvice =
    "the intro asks for no password; unpack the archive with its password and give -C the "
    "directory";

// Tells why a member's bytes cannot be had ("it cannot be decompressed (...)"); the
// member's name is put before it.
using MemberFault = std::function<void(const std::string& reason)>;
// The member's bytes from their start, read afresh at each open. A failure, at the open
// or at a later read, tells its reason to the fault first.
using MemberOpener = std::function<FileSystem::OpenResult(const MemberFault& fault)>;

struct ArchiveMember {
  enum class Kind { file, directory, link, device };
  std::string name;  // as the archive stores it, '/' or '\\' between its parts
  Kind kind = Kind::file;
  std::uint64_t size = 0;
  DosStamp stamp;
  std::string method;  // how it is compressed, as --list names it ("shrunk"), or ""
  // Why the reader cannot give its bytes, with what to do; "" when it can.
  std::string problem;
  MemberOpener open;  // for a file without a problem
};

// An ISO 9660 volume's identifier from its primary volume descriptor (the 2048 bytes at
// 32768), its padding trimmed; "" where the bytes are no such descriptor or it has none.
std::string isoVolumeLabel(std::span<const std::uint8_t> descriptor);

class ArchiveMembers {
 public:
  // The member, or why the archive cannot be played. A name that comes to nothing
  // ("./", the archive's own root) is passed over.
  Result<void> add(ArchiveMember member);

  // The disk, after the last member; `format` names the archive's kind ("ZIP", "7-Zip"),
  // `label` is its own (an ISO 9660 volume's identifier) or "". A failure is the one
  // image's fault, told as "NAME: reason".
  Result<DiskContents> contents(const std::string& format, const std::string& label = {}) &&;

  struct Member {
    DiskEntry entry;
    MemberOpener open;
  };

 private:
  Result<void> addDirectories(const std::string& directory);
  struct ImageSet {
    std::vector<DiskSummary::HeldImage> held;
    std::optional<DiskContents> first;
  };
  Result<std::optional<ImageSet>> images(const std::string& format);

  std::vector<Member> members_;                // in the archive's order, implied ones before
  std::map<std::string, std::size_t> byPath_;  // upper-case path to its place in members_
  std::size_t added_ = 0;
};

}  // namespace intro
