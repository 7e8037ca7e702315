#pragma once
// The facts behind the line that explains a run-time error (steps/error_explanation.h),
// gathered from the machine once the run has ended: the directory the run worked in
// and, for an error of the hand-over, what the module checks find in MAIN.TBC now.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/file_system.h"
#include "runtime/run_error.h"
#include "steps/error_explanation.h"
#include "steps/module_header.h"

namespace intro {

// What the module checks found behind an error of the hand-over, as `intro-module
// inspect` words it: from the error's position where it tells (a file ending within its
// code, data or text constants), else from a fresh look at the start of MAIN.TBC (the
// header, and for a refused start whether the code is for this platform), reading no
// more than the header and the first bytes of the code. ModuleFault::none when nothing
// more can be told.
ModuleFault moduleFaultOf(RunError error, FileSystem& files, const ModuleHost& host);

// The start of R2.ASC (up to kArticleLook bytes, more than the intro ever reads), or
// nothing when it cannot be read or is no regular file (a device or a pipe would not
// give the bytes the run read).
inline constexpr std::size_t kArticleLook = 64 * 1024;
// Where the run's files come from: the current directory, where R2.ASC may be a device or a
// pipe that gives other bytes when read again, or a disk that is one file (an image, an
// archive), whose files give the same bytes each time.
enum class FilesFrom { currentDirectory, diskFile };
std::vector<std::uint8_t> articleStart(FileSystem& files, FilesFrom from);

// The current directory, for an error raised at the hand-over moduleFaultOf, for an
// error of a file whether its name is a directory, and for a 21st line of the article
// whether a cut long line made it.
ErrorContext errorContextHere(RunError error, FileSystem& files, const ModuleHost& host,
                              FilesFrom from = FilesFrom::currentDirectory);

}  // namespace intro
