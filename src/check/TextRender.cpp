/*
 * Turns a CheckReport into plain text for a terminal. renderText writes, in order, the run
 * directory, the findings, then the config, files, series coverage, event summary and optional
 * per-event table, then the predicted diagnostics and result file, and ends with the verdict
 * sentence. Each section after the findings appears only when the report holds its facts. Painter
 * wraps text in terminal escape sequences only when colour is asked for, so the same helpers serve
 * plain output. firstFindingText reuses the finding line uncoloured as a one-line summary, and
 * placeText shows every place under the directory the user named.
 */
#include "check/TextRender.h"

#include <fmt/format.h>

#include <algorithm>

#include "check/FindingKinds.h"
#include "check/FindingList.h"
#include "check/ReportNames.h"
#include "check/ShownText.h"
#include "check/Verdict.h"
#include "check/Wording.h"

namespace shipmatch::check {
namespace {

// Gaps printed per coverage line; the count in the line still covers all gaps, so 8 gaps read "8
// gap(s)" with only 5 listed below.
constexpr std::size_t gapsListed = 5;

class Painter {
 public:
  explicit Painter(bool colour) : colour_(colour) {}
  // Each painted span ends with a reset sequence, so colour never runs into the text after it.
  std::string paint(std::string_view text, const char* code) const {
    return colour_ ? fmt::format("\x1b[{}m{}\x1b[0m", code, text) : std::string(text);
  }
  std::string severity(Severity severity) const {
    // Indexed by the severity's enum value, so there must be one code per severity, in the enum's
    // order.
    static constexpr const char* codes[] = {"36", "33", "1;31"};
    return paint(severityName(severity), codes[static_cast<std::size_t>(severity)]);
  }

 private:
  bool colour_;
};

std::string fileLine(const FileFacts& file) {
  std::string state(fileStateName(file.state));
  // What becomes of a missing result file (written, created empty, not
  // created) is the result file line's to say.
  if (file.state == FileState::WouldBeCreatedEmpty) {
    // For the result file the state is left as "missing"; other files also say that the run would
    // create them empty.
    state = file.role == FileRole::Result ? "missing" : "missing, would be created empty";
  }
  // Size and modification time are shown only for a file that exists.
  if (file.exists) {
    state += fmt::format(", {} bytes", file.size);
    if (file.modified) state += fmt::format(", modified {}", formatFileTime(*file.modified));
  }
  if (file.readOnly) state += ", read-only";
  if (file.symbolicLink) state += ", symbolic link";
  for (const FileRole role : file.sameFileAs) state += fmt::format(", same file as {}", fileRoleName(role));
  return fmt::format("  {:<12} {:<20} {}\n", fileRoleName(file.role),
                     file.name.empty() ? "(empty)" : cutText(file.name, 100), state);
}

std::string coverageLine(std::string_view which, const TimeCoverage& coverage) {
  // A part of the series with no range prints only "no records", whatever its other counts.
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
    case EventWhere::NotMatched: return "not matched: the run ends first";
    case EventWhere::InGap:
      // The gap is dereferenced, so an InGap placement must carry one.
      return fmt::format("in the gap {} to {}", formatDayClock(placement.gap->from), formatDayClock(placement.gap->to));
  }
  // Reached only for a value outside the listed cases.
  return {};
}

std::string eventTable(const CheckReport& report, const Painter& painter) {
  std::string text = fmt::format("per event:\n  {:>6} {:>5}  {:<8}  {:>14}  {:<9}  {:<9}  {:>9}  {}\n", "line", "tag",
                                 "clock", "day", "primary", "secondary", "nearest", "where");
  for (const EventFacts& event : report.events) {
    // An event counts as matched only when both times match it.
    const bool matched = event.matchedByPrimary && event.matchedBySecondary;
    // The primary time decides the written values; the secondary speaks
    // only for an event matched by primary time.
    const EventPlacement& shown = event.matchedByPrimary ? event.secondary : event.primary;
    // A distance is shown only for an unmatched event whose nearest distance is known; otherwise
    // the column is blank.
    const std::string nearest =
        !matched && shown.nearestDistance ? formatDuration(*shown.nearestDistance) : std::string("");
    // For a NotMatched placement the run ends before the event, so both matched columns show "-"
    // rather than yes or no.
    const bool told = shown.where != EventWhere::NotMatched;
    text += fmt::format("  {:>6} {:>5}  {:02}:{:02}:{:02}  {:>14}  {:<9}  {:<9}  {:>9}  {}\n",
                        event.line ? std::to_string(*event.line) : "-", event.tag, event.hour, event.minute,
                        event.second, formatDay(event.day), !told ? "-" : event.matchedByPrimary ? "yes" : "no",
                        !told ? "-" : event.matchedBySecondary ? "yes" : "no", nearest,
                        matched ? painter.paint("matched", "32") : painter.paint(whereText(shown), "33"));
  }
  return text;
}

std::string findingLine(const Finding& finding, const Painter& painter, std::string_view directoryShown) {
  // Gives lines of the form "place: severity: kind: message -- run would X -- to do: place: hint";
  // each place part, and the whole hint part, is left out when absent.
  const std::string where = finding.place ? placeText(*finding.place, directoryShown) + ": " : std::string();
  std::string hint;
  if (!finding.hint.empty()) {
    const std::string hintWhere =
        finding.hintPlace ? placeText(*finding.hintPlace, directoryShown) + ": " : std::string();
    hint = fmt::format(" -- to do: {}{}", hintWhere, shownMessage(finding.hint));
  }
  return fmt::format("{}{}: {}: {} -- run would {}{}\n", where, painter.severity(finding.severity),
                     escapedText(kindName(finding.kind)), shownMessage(finding.message), shownMessage(finding.runWould), hint);
}

std::string resultCurrentText(const ResultFileFacts& result, std::string_view directoryShown) {
  // When it is not known whether the file is current, nothing is added.
  if (!result.current) return {};
  if (*result.current) return "; it holds what its inputs give";
  if (!result.firstDifference) return "; it differs from what its inputs give";
  const ResultDifference& difference = *result.firstDifference;
  // An empty field marks extra lines from the given line onward, rather than one differing value.
  if (difference.field.empty()) {
    return fmt::format("; from line {} it holds lines the run would not write", difference.line);
  }
  std::string text = fmt::format("; it differs from what its inputs give at line {} column {} ({}", difference.line,
                                 difference.column, escapedText(difference.field));
  if (difference.eventPlace) {
    text += fmt::format(" of the event at {}", placeText(*difference.eventPlace, directoryShown));
  }
  return text + ")";
}

}  // namespace

std::string placeText(const Place& place, std::string_view directoryShown) {
  std::string file = place.file;
  while (directoryShown.size() > 1 && directoryShown.back() == '/') directoryShown.remove_suffix(1);
  if (!directoryShown.empty() && directoryShown != "." && !file.starts_with('/')) {
    file = std::string(directoryShown) + (directoryShown == "/" ? "" : "/") + file;
  }
  std::string text = cutText(file, 200);
  // A column is shown only after a line, e.g. "a.cfg:12:3" or "a.cfg:12", never "a.cfg::3".
  if (place.line) {
    text += fmt::format(":{}", *place.line);
    if (place.column) text += fmt::format(":{}", *place.column);
  }
  return text;
}

std::string renderText(const CheckReport& report, const TextOptions& options) {
  const Painter painter(options.colour);
  std::string text = fmt::format("shipmatch-check: {}\n", cutText(report.runDirectory, 300));
  const FindingList list = listFindings(report);
  // Findings beyond those listFindings keeps are summed per kind in the loop that follows.
  for (const Finding* finding : inReadingOrder(list.listed)) {
    text += findingLine(*finding, painter, options.directoryShown);
  }
  for (const KindCount& rest : list.notListed) {
    text += fmt::format("{}: {} more finding(s) of this kind, not listed\n", escapedText(kindName(rest.kind)), rest.count);
  }

  if (report.config) {
    const ConfigFacts& config = *report.config;
    text += fmt::format("config: run number {}, run code {}, ship data path \"{}\"", config.runNumber,
                        escapedText(config.runCode), cutText(config.shipPath, 100));
    if (config.runNumberPlace) {
      text += fmt::format(" (run number at {})", placeText(*config.runNumberPlace, options.directoryShown));
    }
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
  for (const std::string& line : outcome.diagnosticLines) text += fmt::format("  {}\n", cutText(line, 400));
  if (outcome.resultFile) {
    const ResultFileFacts& result = *outcome.resultFile;
    std::string fate(resultFateName(result.fate));
    // Fate names are hyphenated words shown here with spaces; Written is replaced by its line
    // count.
    std::replace(fate.begin(), fate.end(), '-', ' ');
    if (result.fate == ResultFate::Written) fate = fmt::format("written with {} line(s)", result.linesWritten);
    // The size and time describe the file as it is before the run.
    std::string before = result.exists ? fmt::format("{} bytes", result.size) : "missing";
    if (result.modified) before += fmt::format(", modified {}", formatFileTime(*result.modified));
    text += fmt::format("result file: {} ({}): {}{}\n", cutText(result.name, 300), before, fate,
                        resultCurrentText(result, options.directoryShown));
  }
  text += fmt::format("{}: {}\n", painter.paint("verdict", "1"), verdictSentence(report));
  return text;
}

std::string firstFindingText(const CheckReport& report, std::string_view directoryShown) {
  const std::vector<const Finding*> ordered = inReadingOrder(listFindings(report).listed);
  // The most severe finding first, so that an archive's line names what matters.
  const auto first = std::max_element(ordered.begin(), ordered.end(), [](const Finding* left, const Finding* right) {
    return left->severity < right->severity;
  });
  if (first == ordered.end()) return {};
  std::string line = findingLine(**first, Painter(false), directoryShown);
  // Drops the newline that findingLine ends with; the Painter without colour keeps escape
  // sequences out of the archive's line.
  line.pop_back();
  return line;
}

}  // namespace shipmatch::check
