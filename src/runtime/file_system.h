#pragma once
// Reading files of the current directory. Failures are reasons, not error numbers: the
// platform says what went wrong in the terms of the operating system the program was
// written for, and the run-time maps them to error numbers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/run_error.h"

namespace intro {

// The reasons a platform gives, in the terms of the operating system the program was
// written for: its error codes, named once.
namespace dos {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kCurrentDirectory = 16;  // the current directory cannot be removed
inline constexpr int kNotSameDevice = 17;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kGeneralFailure = 31;
}  // namespace dos

// ... and its critical-error codes, the faults of a disk or a device.
namespace critical {
inline constexpr int kWriteProtected = 0;
inline constexpr int kUnknownUnit = 1;
inline constexpr int kDriveNotReady = 2;
inline constexpr int kDataError = 4;  // a CRC that does not match: bytes that cannot be had
inline constexpr int kSeekError = 6;
inline constexpr int kUnknownMedium = 7;
inline constexpr int kSectorNotFound = 8;  // a range past the end of an image
inline constexpr int kOutOfPaper = 9;
inline constexpr int kWriteFault = 10;
inline constexpr int kReadFault = 11;  // a chain that leads nowhere, an I/O error
inline constexpr int kGeneralFailure = 12;
}  // namespace critical

struct IoFailure {
  enum class Kind {
    none,
    os,        // an operating-system error code (dos::)
    critical,  // a disk fault as a critical-error code (critical::)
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
  // All of the file's bytes when it holds them in memory already (a decoded archive
  // member), for a reader that wants them whole without a copy; none otherwise.
  virtual std::shared_ptr<const std::vector<std::uint8_t>> heldBytes() const { return nullptr; }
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
