/*
 * Wraps getcwd and chdir so that a failure comes back as a value: nullopt from the one, a Failure
 * made from errno from the other.
 */
#include "host/directory.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace intro {

std::optional<std::string> currentDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return std::nullopt;
  return std::string(buffer.data());
}

Result<void> enterDirectory(const std::string& path) {
  if (::chdir(path.c_str()) != 0) return Failure::ofErrno(errno, "cannot enter directory " + path);
  return {};
}

}  // namespace intro
