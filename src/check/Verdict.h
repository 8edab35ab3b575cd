// The checker's own exit status and the one-line verdict.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "check/Report.h"

namespace shipmatch::check {

// The severities of check/FindingKinds, as a pipeline reads them.
inline constexpr int checkNothingToFix = 0;  // a fresh result from usable data; notes may remain
inline constexpr int checkWarnings = 1;      // a fresh result, some of it likely not what was meant
inline constexpr int checkRunStops = 2;      // errors: no usable fresh result
inline constexpr int checkCouldNotRun = 3;   // usage, or the check could not run

struct ExitStatusMeaning {
  int status;
  std::string_view meaning;
};

// What each exit status means, in the words of --help, the man page and
// the README alike.
inline constexpr std::array<ExitStatusMeaning, 4> exitStatusMeanings{{
    {checkNothingToFix, "no error or warning: the run would write a fresh result from usable data (notes may remain)"},
    {checkWarnings, "warnings: the run would write a fresh result, but some of it is likely not what was meant"},
    {checkRunStops,
     "errors: no usable fresh result: the run would fail, stop quietly, or complete with a result of no use"},
    {checkCouldNotRun, "usage error, or the check could not run"},
}};
inline constexpr std::string_view exitStatusOfSeveral = "for several DIRs, the worst of them";

// The exit statuses as --help lists them, one per line after "Exit status:".
std::string exitStatusHelp();

// 2 when the run would stop quietly, fail or give no usable result, else 1
// for any warning, else 0.
[[nodiscard]] int checkExitStatus(const CheckReport& report);

// Findings by severity, indexed by Severity: note, warning, error.
std::array<int, 3> countFindings(const CheckReport& report);

// What the run would do, in one sentence: "the run would complete (status 0)".
std::string outcomeSentence(const PredictedOutcome& outcome);

// "2 warnings, 1 note: the run would complete (status 0)", and for a run
// that completes with an error, why its result is of no use: "1 error: the
// run would complete (status 0), but its result is not usable: none of the
// 40 event(s) ...". Text from the run directory is shown escaped and cut.
std::string verdictSentence(const CheckReport& report);

}  // namespace shipmatch::check
