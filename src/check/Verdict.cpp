/*
 * Counts a report's findings by severity and turns them, together with the predicted outcome, into
 * the check's exit status and its closing verdict sentence. The counts include findings dropped
 * from the list, taken from the per-kind tallies in findingsNotKept, so the status and verdict do
 * not depend on how many findings are listed. exitStatusHelp prints the status table for help
 * text.
 */
#include "check/Verdict.h"

#include <fmt/format.h>

#include <vector>

#include "check/FindingKinds.h"
#include "check/ShownText.h"

namespace shipmatch::check {
namespace {

std::string counted(int count, const char* one, const char* many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

// Severity values index three-element count arrays, so they must run from 0 to 2.
std::size_t indexOf(Severity severity) { return static_cast<std::size_t>(severity); }

// Why a run that completes gives no usable result: the first error on its way.
std::string unusableBecause(const CheckReport& report) {
  // Only kept findings are searched; if every error is among those not kept, nothing is appended.
  for (const Finding& finding : report.findings) {
    if (finding.severity == Severity::Error) return ": " + shownMessage(finding.message, 200);
  }
  return {};
}

}  // namespace

std::string exitStatusHelp() {
  std::string text = "Exit status:\n";
  for (const ExitStatusMeaning& each : exitStatusMeanings) text += fmt::format("  {}  {}\n", each.status, each.meaning);
  return text + fmt::format("  {}.", exitStatusOfSeveral);
}

std::array<int, 3> countFindings(const CheckReport& report) {
  std::array<int, 3> counts{};
  for (const Finding& finding : report.findings) ++counts[indexOf(finding.severity)];
  // Findings not kept carry only a kind and a count, so their severity is looked up from the kind.
  for (const KindCount& counted : report.findingsNotKept) counts[indexOf(severityOf(counted.kind))] += counted.count;
  return counts;
}

int checkExitStatus(const CheckReport& report) {
  const std::array<int, 3> counts = countFindings(report);
  const OutcomeKind kind = report.outcome.kind;
  // A quiet stop exits 0 but still counts as the run stopping, and so does any error, even when
  // the run would complete.
  if (kind == OutcomeKind::QuietStop || kind == OutcomeKind::Fatal || counts[indexOf(Severity::Error)] > 0) {
    return checkRunStops;
  }
  return counts[indexOf(Severity::Warning)] > 0 ? checkWarnings : checkNothingToFix;
}

std::string outcomeSentence(const PredictedOutcome& outcome) {
  switch (outcome.kind) {
    case OutcomeKind::Complete:
      return "the run would complete (status 0)";
    case OutcomeKind::QuietStop:
      return "the run would stop quietly (status 0, nothing printed)";
    case OutcomeKind::Fatal:
      return fmt::format("the run would fail (status {})", outcome.exitStatus);
    case OutcomeKind::Undetermined:
      break;
  }
  return "what the run would do is not determined";
}

std::string verdictSentence(const CheckReport& report) {
  const std::array<int, 3> counts = countFindings(report);
  const int errors = counts[indexOf(Severity::Error)];
  std::vector<std::string> parts;
  if (errors > 0) parts.push_back(counted(errors, "error", "errors"));
  if (counts[indexOf(Severity::Warning)] > 0) {
    parts.push_back(counted(counts[indexOf(Severity::Warning)], "warning", "warnings"));
  }
  if (counts[indexOf(Severity::Note)] > 0) parts.push_back(counted(counts[indexOf(Severity::Note)], "note", "notes"));
  if (parts.empty()) parts.emplace_back("nothing to fix");
  std::string outcome = outcomeSentence(report.outcome);
  // Status 0 from a run whose result is of no use must not read as success.
  if (report.outcome.kind == OutcomeKind::Complete && errors > 0) {
    outcome += ", but its result is not usable" + unusableBecause(report);
  }
  return fmt::format("{}: {}", fmt::join(parts, ", "), outcome);
}

}  // namespace shipmatch::check
