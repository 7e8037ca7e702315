/*
 * Turns the given sources into a sorted list of disks without repeats, then gives each disk its
 * digest. findDisks tells files from folders and hands the folders to Walk, which recurses and
 * appends to the same DiskSearch. Only when the list has its final order and size do threads fill
 * in the digests, sharing one atomic counter. The article test, the walk and the folder digest
 * read names through sortedEntries, so they see them in byte order and not in the file system's.
 */
#include "gallery/disk_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "disk_source/file_digest.h"
#include "gallery/gallery_files.h"

namespace intro {
namespace {

// Bounds on a folder tree, past which the rest is not searched.
constexpr int kDepthLimit = 16;
// Counts the names of one folder, not of the whole tree.
constexpr std::size_t kEntryLimit = 100000;

// A folder that cannot be opened gives the same empty list as an empty one, so callers carry on
// without it.
std::vector<std::string> sortedEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name != "." && name != "..") names.push_back(name);
    if (names.size() >= kEntryLimit) break;
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Letter case is ignored for ASCII only, so r2.asc counts as well. A symbolic link of that name
// counts too, since lstat sees the link and not its target.
bool holdsArticle(const std::string& folder) {
  for (const std::string& name : sortedEntries(folder)) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    struct stat st {};
    if (upper == "R2.ASC" && ::lstat(pathIn(folder, name).c_str(), &st) == 0 &&
        !S_ISDIR(st.st_mode)) {
      return true;
    }
  }
  return false;
}

// Gives at most 512 bytes, and none when the file cannot be opened or read. O_NONBLOCK keeps open
// from waiting should the path have become a FIFO.
std::vector<std::uint8_t> headOf(const std::string& path) {
  std::vector<std::uint8_t> head(512);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  const ssize_t n = ::read(fd, head.data(), head.size());
  ::close(fd);
  head.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return head;
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

struct Walk {
  DiskSearch& found;
  dev_t outDevice;
  ino_t outInode;
  bool outExists;

  void folder(const std::string& path, int depth) {
    // The article is looked for before the depth is checked, so a folder at depth 16 can still be
    // a disk, though nothing below it is searched.
    if (holdsArticle(path)) {
      found.disks.push_back({path, {}});
      return;
    }
    if (depth >= kDepthLimit) return;
    for (const std::string& name : sortedEntries(path)) {
      const std::string child = joined(path, name);
      struct stat st {};
      if (::lstat(child.c_str(), &st) != 0) continue;
      if (S_ISLNK(st.st_mode)) {
        ++found.linksSkipped;
      } else if (S_ISDIR(st.st_mode)) {
        if (!(outExists && st.st_dev == outDevice && st.st_ino == outInode)) {
          folder(child, depth + 1);
        }
      } else if (S_ISREG(st.st_mode) && looksLikeDisk(name, headOf(child))) {
        found.disks.push_back({child, {}});
      }
    }
  }
};

// Appends a line for each regular file with its digest and its path relative to root, so the
// result does not depend on where the folder lies. Files b and a/x give the line of a/x first,
// then that of b.
void addFolderDigests(const std::string& root, const std::string& relative, int depth,
                      std::string& lines) {
  if (depth > kDepthLimit) return;
  const std::string here = relative.empty() ? root : root + "/" + relative;
  for (const std::string& name : sortedEntries(here)) {
    const std::string inside = relative.empty() ? name : pathIn(relative, name);
    struct stat st {};
    if (::lstat(pathIn(root, inside).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      addFolderDigests(root, inside, depth + 1, lines);
    } else if (S_ISREG(st.st_mode)) {
      const Result<std::string> digest = sha256OfFile(pathIn(root, inside));
      // An unreadable file still takes part by its name, with a fixed word in place of the digest.
      lines += (digest ? *digest : std::string("unreadable")) + "  " + inside + "\n";
    }
  }
}

std::string hexSha256(std::string_view bytes) {
  const Result<std::string> digest = sha256Of(bytes);
  return digest ? *digest : std::string();
}

}  // namespace

std::string diskDigest(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) {
    std::string lines;
    addFolderDigests(path, "", 0, lines);
    return hexSha256(lines);
  }
  const Result<std::string> digest = sha256OfFile(path);
  return digest ? *digest : std::string();
}

Result<DiskSearch> findDisks(const std::vector<std::string>& sources, const std::string& out,
                             unsigned threads) {
  DiskSearch found;
  struct stat outStat {};
  Walk walk{found, 0, 0, ::stat(out.c_str(), &outStat) == 0};
  walk.outDevice = outStat.st_dev;
  walk.outInode = outStat.st_ino;
  for (const std::string& source : sources) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
      return Failure{"SOURCE " + source + ": " + std::strerror(errno)};
    }
    if (S_ISDIR(st.st_mode)) {
      walk.folder(source, 0);
    } else if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) {
      found.disks.push_back({source, {}});
    } else {
      return Failure{"SOURCE " + source + ": is neither a file nor a folder"};
    }
  }
  std::sort(found.disks.begin(), found.disks.end(),
            [](const FoundDisk& a, const FoundDisk& b) { return a.source < b.source; });
  // unique drops only neighbours, so it relies on the sort above.
  found.disks.erase(
      std::unique(found.disks.begin(), found.disks.end(),
                  [](const FoundDisk& a, const FoundDisk& b) { return a.source == b.source; }),
      found.disks.end());
  std::atomic<std::size_t> next = 0;
  const auto digestSome = [&] {
    // Each index is claimed by one thread, so no two write the same element, and the vector keeps
    // its size meanwhile.
    for (std::size_t i = next++; i < found.disks.size(); i = next++) {
      found.disks[i].sha256 = diskDigest(found.disks[i].source);
    }
  };
  std::vector<std::thread> helpers;
  // The calling thread takes a share too: with threads = 4 and two disks, one helper is started.
  for (unsigned t = 1; t < threads && t < found.disks.size(); ++t) helpers.emplace_back(digestSome);
  digestSome();
  for (std::thread& helper : helpers) helper.join();
  return found;
}

}  // namespace intro
