#pragma once
// One file served from memory the way a worn disk or an odd file system might: in reads
// of any size, failing after some bytes. It counts the handles still open, so a target
// can tell that every path closed the file.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "runtime/file_system.h"

namespace intro::fuzz {

struct Served {
  std::string name;
  std::string bytes;
  std::size_t maxRead = 0;  // 0: as many as asked for
  std::size_t failAfter = SIZE_MAX;
  IoFailure failure;
  int liveFiles = 0;
  int opens = 0;
};

class ServedFile final : public InputFile {
 public:
  explicit ServedFile(Served& s) : s_(s) { ++s_.liveFiles; }
  ~ServedFile() override { --s_.liveFiles; }
  ServedFile(const ServedFile&) = delete;
  ServedFile& operator=(const ServedFile&) = delete;

  ReadResult read(std::span<std::uint8_t> into) override {
    if (offset_ >= s_.failAfter) return {0, s_.failure};
    std::size_t n = std::min(into.size(), s_.bytes.size() - offset_);
    if (s_.maxRead != 0) n = std::min(n, s_.maxRead);
    n = std::min(n, s_.failAfter - offset_);
    for (std::size_t i = 0; i < n; ++i) into[i] = static_cast<std::uint8_t>(s_.bytes[offset_ + i]);
    offset_ += n;
    return {n, {}};
  }

 private:
  Served& s_;
  std::size_t offset_ = 0;
};

class ServedFileSystem final : public FileSystem {
 public:
  explicit ServedFileSystem(Served& s) : s_(s) {}
  OpenResult openForReading(std::string_view name) override {
    FUZZ_CHECK(name == s_.name, "only the served file is opened");
    ++s_.opens;
    return {std::make_unique<ServedFile>(s_), {}};
  }

 private:
  Served& s_;
};

}  // namespace intro::fuzz
