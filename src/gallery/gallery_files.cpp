/*
 * File helpers that report trouble as a Failure or as an empty optional. Writing goes through an
 * AtomicFile whose commit comes last, and reading back gives the whole file or nothing. The
 * functions keep no state between calls.
 */
#include "gallery/gallery_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "capture/atomic_file.h"

namespace intro {

Result<void> writeWholeFile(const std::string& path, std::string_view bytes) {
  AtomicFile file(path);
  if (file.failure()) return *file.failure();
  if (Result<void> w = file.write(bytes); !w) return w;
  return file.commit();
}

std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char piece[16 * 1024];
  bool whole = true;
  for (;;) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) whole = false;
    if (n <= 0) break;
    bytes.append(piece, static_cast<std::size_t>(n));
    // A file of exactly limit bytes is accepted; a larger one gives nothing, not a cut text.
    if (bytes.size() > limit) {
      whole = false;
      break;
    }
  }
  ::close(fd);
  if (!whole) return std::nullopt;
  return bytes;
}

// A path that does not exist is no error, so callers need not check first.
Result<void> removeTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return Failure{path + ": " + error.message()};
  return {};
}

Result<void> copySite(const std::string& site, const std::string& into) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(into, error);
  if (error) return Failure{into + ": " + error.message()};
  fs::recursive_directory_iterator it(site, fs::directory_options::none, error);
  if (error) return Failure{site + ": " + error.message()};
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) return Failure{site + ": " + error.message()};
    const fs::path target = fs::path(into) / fs::relative(it->path(), site);
    // Links are tested first because is_directory and is_regular_file look through a link to its
    // target.
    if (it->is_symlink()) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory()) {
      // The iterator gives a folder before its contents, so the parent of each copied file is
      // already there.
      fs::create_directories(target, error);
    } else if (it->is_regular_file()) {
      fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, error);
    }
    if (error) return Failure{target.string() + ": " + error.message()};
  }
  return {};
}

std::optional<std::string> installedSite(std::string_view fromProgram) {
  namespace fs = std::filesystem;
  fs::path site(fromProgram);
  if (site.is_relative()) {
    std::error_code error;
    // The executable itself, with every symbolic link to it resolved: where it was
    // installed, not where a link to it lies.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    // With the program at /opt/x/bin/tool, ../share/site becomes /opt/x/share/site once normalised
    // below.
    site = program.parent_path() / site;
  }
  const std::string found = site.lexically_normal().string();
  struct stat st {};
  if (::stat((found + "/index.html").c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::nullopt;
  }
  return found;
}

// The slash is added in each case, so an empty folder would give a path from the root.
std::string pathIn(const std::string& folder, std::string_view name) {
  std::string path = folder;
  path += '/';
  path += name;
  return path;
}

}  // namespace intro
