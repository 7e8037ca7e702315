#pragma once
// The SHA-256 of a whole file, read in bounded pieces, for an archivist who must identify
// the disk. It is computed with nettle where the build has it (Debian: nettle-dev);
// without it the failure says so.

#include <string>

#include "runtime/result.h"

namespace intro {

// 64 lower-case hex digits.
Result<std::string> sha256OfFile(const std::string& path);

}  // namespace intro
