// The text of a diagnostic, as the program hands it to standard error.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "diagnostics/Condition.h"
#include "diagnostics/Failure.h"

namespace shipmatch {

// The diagnostic line for `condition`, unit and name filled in, as handed to
// the standard error stream (LF not yet turned into CR LF): the label, the
// number in parentheses and the message text ending CR LF.
std::string composeDiagnosticLine(ConditionValue condition, int unit, std::string_view name);

// The same line put together in `out` without allocating, for when memory
// has run out: gives how many characters of `out` it fills. A line longer
// than `out` is cut at its end.
std::size_t composeDiagnosticLine(std::span<char> out, ConditionValue condition, int unit,
                                  std::string_view name) noexcept;

// "forrtl: " and the system's description of `osError` with its own line
// end, or the text standing in for a description the system does not have.
std::string composeSystemErrorLine(int osError);

// The traceback header and rows, each ending LF; empty when the call frames
// cannot be walked.
std::string composeTraceback();

// Everything a fatal failure writes before the traceback: the system error
// line where the failure has a system error code, then the diagnostic line.
std::string composeFailureLines(const Failure& failure);

}  // namespace shipmatch
