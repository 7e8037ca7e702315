#include "disk_source/file_digest.h"

namespace intro {

Result<std::string> sha256OfFile(const std::string&) {
  return Failure{"not computed: this intro was built without nettle (Debian: nettle-dev)"};
}

}  // namespace intro
