// Condition values and the run-time message table.
#pragma once

#include <cstdint>
#include <string_view>

namespace shipmatch {

// Message numbers of the conditions this program can report.
namespace message {
inline constexpr int closeError = 28;          // CLOSE error
inline constexpr int permissionDenied = 9;     // permission to access file denied
inline constexpr int inputRecordTooLong = 22;  // input record too long
inline constexpr int endOfFile = 24;           // end-of-file during read
inline constexpr int fileNotFound = 29;        // file not found
inline constexpr int openFailure = 30;         // open failure
inline constexpr int writeError = 38;          // error during write
inline constexpr int readError = 39;           // error during read
inline constexpr int outOfMemory = 41;         // insufficient virtual memory
inline constexpr int noSuchDevice = 42;        // no such device
inline constexpr int badFileName = 43;         // file name specification error
inline constexpr int writeToReadOnly = 47;     // write to READONLY file
inline constexpr int syntaxError = 59;         // list-directed I/O syntax error
inline constexpr int conversionError = 64;     // input conversion error
inline constexpr int consoleEvent = 200;       // program aborting due to %s event
}  // namespace message

// A condition value: top two bits the severity, low 16 bits the message.
using ConditionValue = std::uint32_t;

enum class Severity : std::uint32_t { Plain = 0, Info = 1, Error = 2, Severe = 3 };

constexpr ConditionValue conditionValue(Severity severity, int messageNumber) {
  return (static_cast<std::uint32_t>(severity) << 30) | static_cast<std::uint32_t>(messageNumber & 0xFFFF);
}
constexpr ConditionValue severeCondition(int messageNumber) {
  return conditionValue(Severity::Severe, messageNumber);
}
constexpr Severity severityOf(ConditionValue condition) { return static_cast<Severity>(condition >> 30); }
constexpr int messageNumberOf(ConditionValue condition) { return static_cast<int>(condition & 0xFFFF); }

// The message text with its "%d" (unit) and "%s" (name) placeholders, ending
// CR LF; empty for a number outside the table.
std::string_view messageTemplate(int messageNumber);

// "forrtl", "forrtl: info", "forrtl: error" or "forrtl: severe".
std::string_view severityLabel(Severity severity);

}  // namespace shipmatch
