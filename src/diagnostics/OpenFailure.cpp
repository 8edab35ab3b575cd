/*
 * Sorts the errno of a failed open into the program's open messages, and builds the Failure that
 * carries the result. openFailureOf takes both the message number and whether the system code is
 * kept from openFailureMessage.
 */
#include "diagnostics/OpenFailure.h"

#include <cerrno>
#include <utility>

#include "diagnostics/Condition.h"

namespace shipmatch {

OpenFailureMessage openFailureMessage(int systemError) {
  switch (systemError) {
    case ENOENT:
    case ENOTDIR:
      return {message::fileNotFound, false};
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return {message::permissionDenied, false};
    case ENXIO:
    case ENODEV:
      return {message::noSuchDevice, false};
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case ELOOP:
      return {message::badFileName, false};
    case EMFILE:
    case ENFILE:
      return {message::openFailure, false};
    // An errno not listed here gets the open failure message and keeps its code, so the system's
    // description is written first. EMFILE and ENFILE get the same message without that
    // description.
    default:
      return {message::openFailure, true};
  }
}

Failure openFailureOf(int unit, int systemError, std::string name) {
  const OpenFailureMessage reason = openFailureMessage(systemError);
  Failure failure;
  failure.message = reason.message;
  failure.unit = unit;
  failure.name = std::move(name);
  // For a named reason osError stays 0, which composeFailureLines reads as no system error line.
  failure.osError = reason.showsSystemError ? systemError : 0;
  return failure;
}

}  // namespace shipmatch
