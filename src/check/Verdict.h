// The checker's own exit status and the one-line verdict.
#pragma once

#include <array>
#include <string>

#include "check/Report.h"

namespace shipmatch::check {

inline constexpr int checkNothingToFix = 0;
inline constexpr int checkWarnings = 1;
inline constexpr int checkRunStops = 2;  // the run would stop quietly or fail
inline constexpr int checkCouldNotRun = 3;

// 2 when the run would stop quietly or fail, else 1 for any warning, else 0.
[[nodiscard]] int checkExitStatus(const CheckReport& report);

// Findings by severity: info, warning, stop.
std::array<int, 3> countFindings(const CheckReport& report);

// What the run would do, in one sentence: "the run would complete (status 0)".
std::string outcomeSentence(const PredictedOutcome& outcome);

// "2 warnings, 1 note: the run would complete (status 0)".
std::string verdictSentence(const CheckReport& report);

}  // namespace shipmatch::check
