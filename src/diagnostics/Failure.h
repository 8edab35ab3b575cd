// What went wrong, as a value: everything the diagnostic line needs, and the
// place in the file where it happened.
#pragma once

#include <cstdint>
#include <string>

#include "diagnostics/Condition.h"

namespace shipmatch {

struct Failure {
  int message = 0;       // the message number (24, 59, 64, 39, ...)
  int unit = 0;          // the unit the file is (or was to be) connected to
  std::string name;      // the file's name as diagnostics show it
  int osError = 0;       // the system's error code, for the system error line; 0 for none
  std::int64_t line = 0;    // the record (line) it happened in, from 1; 0 when none applies
  std::int64_t column = 0;  // the column of the value in that record, from 1; 0 when none applies

  ConditionValue condition() const { return severeCondition(message); }
};

// No memory for what the run needs (message 41); it names no file.
inline Failure outOfMemory() {
  Failure failure;
  failure.message = message::outOfMemory;
  return failure;
}

}  // namespace shipmatch
