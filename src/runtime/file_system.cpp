#include "runtime/file_system.h"

namespace intro {
namespace {

ErrorNumber osCodeError(int code) {
  switch (code) {
    case 2:
    case 15:
    case 18:
      return 53;
    case 3:
      return 76;
    case 4:
      return 67;
    case 5:
    case 16:
      return 75;
    case 8:
      return 7;
    case 17:
      return 74;
    default:
      return 51;
  }
}

ErrorNumber criticalCodeError(int code) {
  switch (code) {
    case 0:
      return 70;
    case 1:
    case 12:
      return 57;
    case 2:
      return 71;
    case 4:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
      return 72;
    case 9:
      return 27;
    default:
      return 51;
  }
}

}  // namespace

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
