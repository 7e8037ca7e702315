#include "disk_source/zip_inflater.h"

namespace intro {

// Without zlib the disk room's own inflate decodes deflated members.
std::shared_ptr<ZipInflater> platformInflater() {
  return nullptr;
}

}  // namespace intro
