#pragma once
// Reading files of the current directory. Failures are reasons, not error numbers: the
// platform says what went wrong in the terms of the operating system the program was
// written for, and the run-time maps them to error numbers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "runtime/run_error.h"

namespace intro {

struct IoFailure {
  enum class Kind {
    none,
    os,        // an operating-system error code (2 file not found, 3 path not found, ...)
    critical,  // a disk fault as a critical-error code (2 drive not ready, 11 read fault, ...)
    noMemory,  // no room for a buffer
  };
  Kind kind = Kind::none;
  int code = 0;

  explicit operator bool() const { return kind != Kind::none; }
  static IoFailure os(int c) { return {Kind::os, c}; }
  static IoFailure critical(int c) { return {Kind::critical, c}; }
  static IoFailure noMemory() { return {Kind::noMemory, 0}; }
};

// The run-time error number of a failure: operating-system codes 2 -> 53, 3 -> 76,
// 4 -> 67, 5 -> 75, 8 -> 7, 15 -> 53, 16 -> 75, 17 -> 74, 18 -> 53, others 51; critical
// codes 0 -> 70, 1 -> 57, 2 -> 71, 4/6/7/8/10/11 -> 72, 9 -> 27, 12 -> 57, others 51;
// no memory -> `noMemoryError`.
ErrorNumber errorNumberFor(IoFailure failure, ErrorNumber noMemoryError = err::kOutOfStringSpace);

class InputFile {
 public:
  virtual ~InputFile() = default;
  struct ReadResult {
    std::size_t bytes = 0;  // 0 without failure: the end of the file
    IoFailure failure;
  };
  // Reads up to into.size() bytes at the current position.
  virtual ReadResult read(std::span<std::uint8_t> into) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  struct OpenResult {
    std::unique_ptr<InputFile> file;  // null when `failure` is set
    IoFailure failure;
  };
  // Opens an existing file of the current directory for reading. DOS names ignore case;
  // how a platform finds the file is its own business.
  virtual OpenResult openForReading(std::string_view name) = 0;
};

}  // namespace intro
