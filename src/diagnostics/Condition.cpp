/*
 * Maps message numbers to their printf-style templates and severities to the label that opens each
 * diagnostic line. DiagnosticText fills the "%d" and "%s" of a template with the unit and the file
 * name, and puts the label before it.
 */
#include "diagnostics/Condition.h"

namespace shipmatch {

std::string_view messageTemplate(int messageNumber) {
  // Each template ends CR LF. The console event text has no unit, and its "%s" takes the event
  // name. The out-of-memory text has no placeholder at all.
  switch (messageNumber) {
    case message::permissionDenied:
      return "permission to access file denied, unit %d, file %s\r\n";
    case message::inputRecordTooLong:
      return "input record too long, unit %d, file %s\r\n";
    case message::endOfFile:
      return "end-of-file during read, unit %d, file %s\r\n";
    case message::closeError:
      return "CLOSE error, unit %d, file %s\r\n";
    case message::fileNotFound:
      return "file not found, unit %d, file %s\r\n";
    case message::openFailure:
      return "open failure, unit %d, file %s\r\n";
    case message::writeError:
      return "error during write, unit %d, file %s\r\n";
    case message::readError:
      return "error during read, unit %d, file %s\r\n";
    case message::outOfMemory:
      return "insufficient virtual memory\r\n";
    case message::noSuchDevice:
      return "no such device, unit %d, file %s\r\n";
    case message::badFileName:
      return "file name specification error, unit %d, file %s\r\n";
    case message::writeToReadOnly:
      return "write to READONLY file, unit %d, file %s\r\n";
    case message::syntaxError:
      return "list-directed I/O syntax error, unit %d, file %s\r\n";
    case message::conversionError:
      return "input conversion error, unit %d, file %s\r\n";
    case message::consoleEvent:
      return "program aborting due to %s event\r\n";
    // For a number outside the table the view is empty, so a composed line then carries only the
    // label and the number in parentheses.
    default:
      return {};
  }
}

std::string_view severityLabel(Severity severity) {
  switch (severity) {
    case Severity::Plain:
      return "forrtl";
    case Severity::Info:
      return "forrtl: info";
    case Severity::Error:
      return "forrtl: error";
    case Severity::Severe:
      return "forrtl: severe";
  }
  // A Severity cast from an integer outside the four enumerators falls back to the plain label.
  // severityOf always yields 0 to 3, because the shift leaves only two bits.
  return "forrtl";
}

}  // namespace shipmatch
