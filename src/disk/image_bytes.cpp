/*
 * Serves reads from bytes in memory; the range test subtracts rather than adds, so a huge offset
 * cannot wrap round.
 */
#include "disk/image_bytes.h"

#include <algorithm>

namespace intro {

IoFailure SpanImageBytes::readAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (offset > bytes_.size() || into.size() > bytes_.size() - offset) {
    return IoFailure::critical(critical::kSectorNotFound);
  }
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
  return {};
}

}  // namespace intro
