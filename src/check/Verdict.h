// The checker's own exit status and the one-line verdict.
#pragma once

#include <array>
#include <string>

#include "check/Report.h"

namespace shipmatch::check {

// The severities of check/FindingKinds, as a pipeline reads them.
inline constexpr int checkNothingToFix = 0;  // a fresh result from usable data; notes may remain
inline constexpr int checkWarnings = 1;      // a fresh result, some of it likely not what was meant
inline constexpr int checkRunStops = 2;      // no usable fresh result
inline constexpr int checkCouldNotRun = 3;   // usage, or the check could not run

// 2 when the run would stop quietly, fail or give no usable result, else 1
// for any warning, else 0.
[[nodiscard]] int checkExitStatus(const CheckReport& report);

// Findings by severity: info, warning, stop.
std::array<int, 3> countFindings(const CheckReport& report);

// What the run would do, in one sentence: "the run would complete (status 0)".
std::string outcomeSentence(const PredictedOutcome& outcome);

// "2 warnings, 1 note: the run would complete (status 0)".
std::string verdictSentence(const CheckReport& report);

}  // namespace shipmatch::check
