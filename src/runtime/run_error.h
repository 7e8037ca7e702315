#pragma once
// Run-time errors: a 16-bit error number raised by a failing service, and the fixed
// code position of the program step in which it happened.

#include <cstdint>
#include <exception>

namespace intro {

using ErrorNumber = std::int16_t;
using CodePosition = std::uint32_t;

// The numbers the run-time services raise. Numbers below 256 can be trapped; from 256
// up never, and they are reported without a code position.
namespace err {
inline constexpr ErrorNumber kIllegalFunctionCall = 5;  // an argument outside its range
inline constexpr ErrorNumber kOverflow = 6;
inline constexpr ErrorNumber kOutOfMemory = 7;
inline constexpr ErrorNumber kSubscriptOutOfRange = 9;
inline constexpr ErrorNumber kDivisionByZero = 11;
inline constexpr ErrorNumber kOutOfStringSpace = 14;
inline constexpr ErrorNumber kStringTooLong = 15;
inline constexpr ErrorNumber kNoResume = 19;
inline constexpr ErrorNumber kResumeWithoutError = 20;
inline constexpr ErrorNumber kOutOfPaper = 27;
inline constexpr ErrorNumber kDeviceFault = 51;  // the catch-all for unmapped reasons
inline constexpr ErrorNumber kBadFileNumber = 52;
inline constexpr ErrorNumber kFileNotFound = 53;
inline constexpr ErrorNumber kFileAlreadyOpen = 55;
inline constexpr ErrorNumber kDeviceIoError = 57;
inline constexpr ErrorNumber kInputPastEnd = 62;
inline constexpr ErrorNumber kTooManyFiles = 67;
inline constexpr ErrorNumber kPermissionDenied = 70;
inline constexpr ErrorNumber kDiskNotReady = 71;
inline constexpr ErrorNumber kDiskMediaError = 72;
inline constexpr ErrorNumber kRenameAcrossDisks = 74;
inline constexpr ErrorNumber kPathAccessError = 75;
inline constexpr ErrorNumber kPathNotFound = 76;
inline constexpr ErrorNumber kModuleNotFit = 206;
inline constexpr ErrorNumber kModuleRevision = 205;
inline constexpr ErrorNumber kModuleNeedsCoprocessor = 204;
inline constexpr ErrorNumber kModuleSignature = 203;
inline constexpr ErrorNumber kModuleTooBig = 258;
}  // namespace err

// An error that ends the program: what the fatal error report shows.
struct RunError {
  ErrorNumber number = 0;
  CodePosition position = 0;

  // Only trappable numbers carry a position in the report.
  bool showsPosition() const { return number >= 0 && number < 256; }
  friend bool operator==(const RunError&, const RunError&) = default;
};

// Thrown by a service (text screen, files, waits, numeric conversions) that fails. It
// carries no position: Runtime::step, which ran the service for a program step, adds
// the step's position and hands both to the error trap (runtime.h).
struct ServiceFailure : std::exception {
  explicit ServiceFailure(ErrorNumber n) : number(n) {}
  const char* what() const noexcept override { return "run-time service failed"; }
  ErrorNumber number;
};

// Thrown when the error is not taken by the trap; it unwinds to the one place that
// writes the fatal error report.
struct FatalError : std::exception {
  explicit FatalError(RunError e) : error(e) {}
  const char* what() const noexcept override { return "fatal run-time error"; }
  RunError error;
};

[[noreturn]] inline void fail(ErrorNumber n) {
  throw ServiceFailure(n);
}

}  // namespace intro
