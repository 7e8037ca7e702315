/*
 * Fails both digest calls with the same message; the file one never opens its path.
 */
#include "disk_source/file_digest.h"

namespace intro {

Result<std::string> sha256Of(std::string_view) {
  return Failure{"not computed: this intro was built without nettle (Debian: nettle-dev)"};
}

Result<std::string> sha256OfFile(const std::string&) {
  return sha256Of({});
}

}  // namespace intro
