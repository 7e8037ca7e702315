#pragma once
// The inflate a ZIP's deflated members are decoded with natively: zlib's where the build
// has zlib (it is the faster), else none, and the disk room's own is used.

#include <memory>

#include "disk/zip_member.h"

namespace intro {

std::shared_ptr<ZipInflater> platformInflater();

}  // namespace intro
