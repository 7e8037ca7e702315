#pragma once
// The SHA-256 of a whole file, read in bounded pieces, for an archivist who must identify
// the disk. It is computed with nettle where the build has it (Debian: nettle-dev), the
// system's shared library, loaded at the first digest; without it the failure says so.

#include <string>
#include <string_view>

#include "runtime/result.h"

namespace intro {

// 64 lower-case hex digits.
Result<std::string> sha256OfFile(const std::string& path);

// The same of bytes in hand.
Result<std::string> sha256Of(std::string_view bytes);

}  // namespace intro
