// Fatal diagnostics: the line on standard error and the end of the process.
#pragma once

#include <string>
#include <string_view>

#include "recordio/Condition.h"

namespace shipmatch {

struct TextRecordFile;

// The diagnostic line for `condition`, unit and name filled in, as handed to
// the standard error stream (LF not yet turned into CR LF): the label, the
// number in parentheses and the message text ending CR LF.
std::string composeDiagnosticLine(ConditionValue condition, int unit, std::string_view name);

// The traceback header and rows, each ending LF.
std::string composeTraceback();

// Writes the system error line (when the file's osError is set), the
// diagnostic line and, for a severe condition, the traceback; a severe
// condition then closes every connected unit and ends the process with the
// condition value as status. Only the non-severe case returns.
void issueDiagnostic(ConditionValue condition, TextRecordFile& file);

// The fatal path of the record layer and the value reader.
[[noreturn]] void failUnit(int messageNumber, TextRecordFile& file);

// As failUnit, for a unit that has no connected file (a failed open or close).
[[noreturn]] void failUnit(int messageNumber, int unit, std::string_view name, int osError);

}  // namespace shipmatch
