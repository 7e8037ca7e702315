/*
 * Turns a platform's failure reason into a run-time error number: errorNumberFor picks a table by
 * the failure's kind, and the table maps the code. Codes without a case of their own fall to the
 * device fault, so an unfamiliar reason still gives a nonzero number.
 */
#include "runtime/file_system.h"

namespace intro {
namespace {

ErrorNumber osCodeError(int code) {
  switch (code) {
    case dos::kFileNotFound:
    case dos::kInvalidDrive:
    case dos::kNoMoreFiles:
      return err::kFileNotFound;
    case dos::kPathNotFound:
      return err::kPathNotFound;
    case dos::kTooManyOpenFiles:
      return err::kTooManyFiles;
    case dos::kAccessDenied:
    case dos::kCurrentDirectory:
      return err::kPathAccessError;
    case dos::kNotEnoughMemory:
      return err::kOutOfMemory;
    case dos::kNotSameDevice:
      return err::kRenameAcrossDisks;
    default:
      return err::kDeviceFault;
  }
}

ErrorNumber criticalCodeError(int code) {
  switch (code) {
    case critical::kWriteProtected:
      return err::kPermissionDenied;
    case critical::kUnknownUnit:
    case critical::kGeneralFailure:
      return err::kDeviceIoError;
    case critical::kDriveNotReady:
      return err::kDiskNotReady;
    case critical::kDataError:
    case critical::kSeekError:
    case critical::kUnknownMedium:
    case critical::kSectorNotFound:
    case critical::kWriteFault:
    case critical::kReadFault:
      return err::kDiskMediaError;
    case critical::kOutOfPaper:
      return err::kOutOfPaper;
    default:
      return err::kDeviceFault;
  }
}

}  // namespace

// The kind must be tested before the code, since the two code sets overlap: 2 gives 53 as an
// operating-system code but 71 as a critical one. Lack of memory has no code, so the caller
// chooses its number.
ErrorNumber errorNumberFor(IoFailure failure, ErrorNumber noMemoryError) {
  switch (failure.kind) {
    case IoFailure::Kind::os:
      return osCodeError(failure.code);
    case IoFailure::Kind::critical:
      return criticalCodeError(failure.code);
    case IoFailure::Kind::noMemory:
      return noMemoryError;
    case IoFailure::Kind::none:
      break;
  }
  return 0;
}

}  // namespace intro
