#include "check/Verdict.h"

#include <fmt/format.h>

#include <vector>

#include "check/FindingKinds.h"

namespace shipmatch::check {
namespace {

std::string counted(int count, const char* one, const char* many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

}  // namespace

std::array<int, 3> countFindings(const CheckReport& report) {
  std::array<int, 3> counts{};
  for (const Finding& finding : report.findings) ++counts[static_cast<std::size_t>(finding.severity)];
  for (const KindCount& counted : report.findingsNotKept) {
    counts[static_cast<std::size_t>(severityOf(counted.kind))] += counted.count;
  }
  return counts;
}

int checkExitStatus(const CheckReport& report) {
  const std::array<int, 3> counts = countFindings(report);
  const OutcomeKind kind = report.outcome.kind;
  if (kind == OutcomeKind::QuietStop || kind == OutcomeKind::Fatal || counts[2] > 0) return checkRunStops;
  return counts[1] > 0 ? checkWarnings : checkNothingToFix;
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
  std::vector<std::string> parts;
  if (counts[2] > 0) parts.push_back(counted(counts[2], "stop", "stops"));
  if (counts[1] > 0) parts.push_back(counted(counts[1], "warning", "warnings"));
  if (counts[0] > 0) parts.push_back(counted(counts[0], "note", "notes"));
  if (parts.empty()) parts.emplace_back("nothing to fix");
  return fmt::format("{}: {}", fmt::join(parts, ", "), outcomeSentence(report.outcome));
}

}  // namespace shipmatch::check
