#pragma once
// Floppy images made by the real tools, mkfs.fat and mtools, in a directory of the
// test's own: what the disk room's tests start from. A test that needs a missing tool
// is skipped with its name.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/file_system.h"
#include "support/temp_dir.h"

namespace intro::testing {

inline bool haveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Appended piece by piece: GCC 12 warns falsely of "literal" + std::string&& (its bug 105329).
inline std::string quoted(const std::filesystem::path& p) {
  std::string out = "'";
  out += p.string();
  out += "'";
  return out;
}

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& p) {
  const std::string s = slurp(p);
  return {s.begin(), s.end()};
}

inline void writeBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// An image of `kilobytes` made by mkfs.fat (extra options in `format`), holding the
// files of `files` (host path, image path such as "::/KORMB7/R2.ASC") copied in by mcopy
// after the directories in `directories` were made by mmd. Empty on a tool failure.
struct ImageRecipe {
  unsigned kilobytes = 1440;
  std::string format;
  std::vector<std::string> directories;
  std::vector<std::pair<std::filesystem::path, std::string>> files;
};

inline std::filesystem::path makeImage(const TempDir& dir, const std::string& name,
                                       const ImageRecipe& recipe) {
  const std::filesystem::path image = dir.path / name;
  std::filesystem::remove(image);
  bool ok = run("mkfs.fat -C " + recipe.format + " " + quoted(image) + " " +
                std::to_string(recipe.kilobytes));
  for (const std::string& d : recipe.directories) {
    ok = ok && run("MTOOLS_NO_VFAT=1 mmd -i " + quoted(image) + " " + d);
  }
  for (const auto& [from, to] : recipe.files) {
    ok = ok && run("MTOOLS_NO_VFAT=1 mcopy -m -i " + quoted(image) + " " + quoted(from) + " " + to);
  }
  return ok ? image : std::filesystem::path();
}

// The whole of file `name` as `files` opens it, or "failed CODE" where the open fails and
// " failed CODE" after the bytes read where a read does.
inline std::string readWhole(FileSystem& files, std::string_view name) {
  FileSystem::OpenResult opened = files.openForReading(name);
  if (!opened.file) return "failed " + std::to_string(opened.failure.code);
  std::string text;
  std::uint8_t chunk[1000];
  for (;;) {
    const InputFile::ReadResult r = opened.file->read(chunk);
    if (r.failure) return text + " failed " + std::to_string(r.failure.code);
    if (r.bytes == 0) return text;
    text.append(chunk, chunk + r.bytes);
  }
}

}  // namespace intro::testing
