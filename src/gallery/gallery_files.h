#pragma once
// The gallery's own file work: whole files written under their name only when complete,
// read back, folders removed, the web edition's site copied in, and the thumbnail's PNG.

#include <optional>
#include <string>
#include <string_view>

#include "catalog/thumbnail.h"
#include "runtime/result.h"

namespace intro {

// `bytes` at `path`, through a part file renamed once it is complete.
Result<void> writeWholeFile(const std::string& path, std::string_view bytes);
// The file at `path`, up to `limit` bytes; nothing when it cannot be read or is larger.
std::optional<std::string> readWholeFile(const std::string& path, std::size_t limit);
// `path` and everything under it, symbolic links removed as links.
Result<void> removeTree(const std::string& path);
// The regular files and folders under `site` into `into`, which is made; symbolic links
// are not followed.
Result<void> copySite(const std::string& site, const std::string& into);
// The web edition installed with this program: `fromProgram` (the install's path from the
// program's folder to the site, or an absolute path) taken from the folder of the running
// executable, so that an install moved to another prefix still finds its own site. Nothing
// when that folder cannot be told or holds no built site (index.html).
std::optional<std::string> installedSite(std::string_view fromProgram);

// `name` in `folder`, as a path.
std::string pathIn(const std::string& folder, std::string_view name);

}  // namespace intro
