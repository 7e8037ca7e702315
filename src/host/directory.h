#pragma once
// The process's current directory: where the intro plays (the magazine's directory, which
// -C DIR names) and where the user stood before it went there.

#include <optional>
#include <string>

#include "runtime/result.h"

namespace intro {

// The absolute path of the current directory; nothing when the system cannot tell it (a
// directory removed under the process, a path longer than it returns).
std::optional<std::string> currentDirectory();

// Makes `path` the current directory. The failure names the directory and the system's
// reason ("cannot enter directory DIR: No such file or directory").
Result<void> enterDirectory(const std::string& path);

}  // namespace intro
