#include "check/TextRender.h"

#include <fmt/format.h>

#include <algorithm>

#include "check/ReportNames.h"
#include "check/Verdict.h"
#include "check/Wording.h"

namespace shipmatch::check {
namespace {

constexpr std::size_t gapsListed = 5;

class Painter {
 public:
  explicit Painter(bool colour) : colour_(colour) {}
  std::string paint(std::string_view text, const char* code) const {
    return colour_ ? fmt::format("\x1b[{}m{}\x1b[0m", code, text) : std::string(text);
  }
  std::string severity(Severity severity) const {
    static constexpr const char* codes[] = {"36", "33", "1;31"};
    return paint(severityName(severity), codes[static_cast<std::size_t>(severity)]);
  }

 private:
  bool colour_;
};

std::string fileLine(const FileFacts& file) {
  std::string state(fileStateName(file.state));
  if (file.exists) {
    state += fmt::format(", {} bytes", file.size);
    if (file.modified) state += fmt::format(", modified {}", formatFileTime(*file.modified));
  }
  if (file.readOnly) state += ", read-only";
  if (file.symbolicLink) state += ", symbolic link";
  for (const FileRole role : file.sameFileAs) state += fmt::format(", same file as {}", fileRoleName(role));
  return fmt::format("  {:<12} {:<20} {}\n", fileRoleName(file.role), file.name.empty() ? "(empty)" : file.name,
                     state);
}

std::string coverageLine(std::string_view which, const TimeCoverage& coverage) {
  if (!coverage.range) return fmt::format("  {:<9} no records\n", which);
  std::string line = fmt::format("  {:<9} {} to {}, {} interval(s), {} gap(s) longer than the window", which,
                                 formatDayClock(coverage.range->from), formatDayClock(coverage.range->to),
                                 coverage.intervals.size(), coverage.gaps.size());
  line += fmt::format(", {} out of order, {} repeated\n", coverage.outOfOrder, coverage.repeated);
  for (std::size_t i = 0; i < std::min(gapsListed, coverage.gaps.size()); ++i) {
    const Gap& gap = coverage.gaps[i];
    line += fmt::format("    gap {} to {} ({})\n", formatDayClock(gap.from), formatDayClock(gap.to),
                        formatDuration(gap.length()));
  }
  return line;
}

std::string whereText(const EventPlacement& placement) {
  switch (placement.where) {
    case EventWhere::Matched: return "matched";
    case EventWhere::BeforeSeries: return "before the series";
    case EventWhere::AfterSeries: return "after the series";
    case EventWhere::EmptySeries: return "no records";
    case EventWhere::InGap:
      return fmt::format("in the gap {} to {}", formatDayClock(placement.gap->from), formatDayClock(placement.gap->to));
  }
  return {};
}

std::string eventTable(const CheckReport& report, const Painter& painter) {
  std::string text = fmt::format("events:\n  {:>6} {:>5}  {:<8}  {:>14}  {:<9}  {:<9}  {:>9}  {}\n", "line", "tag",
                                 "clock", "day", "primary", "secondary", "nearest", "where");
  for (const EventFacts& event : report.events) {
    const bool matched = event.matchedByPrimary && event.matchedBySecondary;
    // The primary time decides the written values; the secondary speaks
    // only for an event matched by primary time.
    const EventPlacement& shown = event.matchedByPrimary ? event.secondary : event.primary;
    const std::string nearest =
        !matched && shown.nearestDistance ? formatDuration(*shown.nearestDistance) : std::string("");
    text += fmt::format("  {:>6} {:>5}  {:02}:{:02}:{:02}  {:>14}  {:<9}  {:<9}  {:>9}  {}\n",
                        event.line ? std::to_string(*event.line) : "-", event.tag, event.hour, event.minute,
                        event.second, formatDay(event.day), event.matchedByPrimary ? "yes" : "no",
                        event.matchedBySecondary ? "yes" : "no", nearest,
                        matched ? painter.paint("matched", "32") : painter.paint(whereText(shown), "33"));
  }
  return text;
}

}  // namespace

std::string placeText(const Place& place) {
  std::string text = place.file;
  if (place.line) {
    text += fmt::format(":{}", *place.line);
    if (place.column) text += fmt::format(":{}", *place.column);
  }
  return text;
}

std::string renderText(const CheckReport& report, const TextOptions& options) {
  const Painter painter(options.colour);
  std::string text = fmt::format("shipmatch-check: {}\n", report.runDirectory);
  for (const Finding& finding : report.findings) {
    const std::string where = finding.place ? placeText(*finding.place) + ": " : std::string();
    text += fmt::format("{}{}: {}: {} -- run would {}\n", where, painter.severity(finding.severity), finding.kind,
                        finding.message, finding.runWould);
  }

  if (report.config) {
    const ConfigFacts& config = *report.config;
    text += fmt::format("config: run number {}, run code {}, ship data path \"{}\"", config.runNumber,
                        config.runCode, config.shipPath);
    if (config.runNumberPlace) text += fmt::format(" (run number at {})", placeText(*config.runNumberPlace));
    text += '\n';
  }
  if (!report.files.empty()) {
    text += "files:\n";
    for (const FileFacts& file : report.files) text += fileLine(file);
  }
  if (report.series) {
    const SeriesSummary& series = *report.series;
    text += fmt::format("series: {} record(s) read, {} stored, {} rejected\n", series.recordsRead,
                        series.recordsStored, series.recordsRejected);
    text += coverageLine("primary", series.primary);
    text += coverageLine("secondary", series.secondary);
  }
  if (report.eventsSummary) {
    const EventsSummary& events = *report.eventsSummary;
    text += fmt::format("events: {} read, {} matched by primary time, {} by secondary time, {} by neither\n",
                        events.eventsRead, events.matchedByPrimary, events.matchedBySecondary, events.unmatched);
  }
  if (options.events && !report.events.empty()) text += eventTable(report, painter);

  const PredictedOutcome& outcome = report.outcome;
  if (!outcome.diagnosticLines.empty()) text += "the run would print (then a traceback):\n";
  for (const std::string& line : outcome.diagnosticLines) text += fmt::format("  {}\n", line);
  if (outcome.resultFile) {
    const ResultFileFacts& result = *outcome.resultFile;
    std::string fate(resultFateName(result.fate));
    std::replace(fate.begin(), fate.end(), '-', ' ');
    if (result.fate == ResultFate::Written) fate = fmt::format("written with {} line(s)", result.linesWritten);
    std::string before = result.exists ? fmt::format("{} bytes", result.size) : "missing";
    if (result.modified) before += fmt::format(", modified {}", formatFileTime(*result.modified));
    text += fmt::format("result file: {} ({}): {}\n", result.name, before, fate);
  }
  text += fmt::format("{}: {}\n", painter.paint("verdict", "1"), verdictSentence(report));
  return text;
}

}  // namespace shipmatch::check
