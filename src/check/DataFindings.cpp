/*
 * Turns the summaries of the ship series and of the matched events into findings, each with a
 * place, a message and what the run would do. seriesFindings reports the read limit and the rows
 * with the missing-value mark. It then runs the same checks on the primary time and on the
 * secondary time: records out of order, repeated times, and gaps longer than the match window.
 * eventFindings appends its findings in a fixed order. It stops early when there are no events,
 * when there is no usable record, or when every event matches by both times. When all events are
 * unmatched it adds one sweeping finding in place of the per-time counts.
 */
#include "check/DataFindings.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "check/FindingKinds.h"
#include "check/Wording.h"
#include "loading/EventTable.h"
#include "loading/ShipSeries.h"

namespace shipmatch::check {
namespace {

// At most this many gaps are spelled out per time; the count in the message still covers every
// gap.
constexpr std::size_t gapsNamed = 3;
// At most this many line numbers of unmatched events are listed in the message.
constexpr std::size_t unmatchedLinesNamed = 5;

}  // namespace

void seriesFindings(std::vector<Finding>& out, const SeriesSummary& summary, const std::string& name) {
  if (summary.readLimitReached) {
    out.push_back(makeFinding(FindingKind::ReadsPastLimit, Place{name, summary.firstLineNotRead, {}},
                              fmt::format("more than {} records: line {} and the rest are never read", shipReadLimit,
                                          summary.firstLineNotRead.value_or(0)),
                              "drop them without a word"));
  }
  if (summary.recordsRejected > 0) {
    std::optional<int> first;
    // The place points at the first listed rejected line, or at no line when the list is empty.
    if (!summary.firstRejectedLines.empty()) first = summary.firstRejectedLines.front();
    out.push_back(makeFinding(
        FindingKind::MissingValueRows, Place{name, first, {}},
        fmt::format("{} record(s) carry the missing-value mark (column 3: {}, column 4: {}, column 5: {}); "
                    "first at line(s) {}",
                    summary.recordsRejected, summary.rejectedByColumn[0], summary.rejectedByColumn[1],
                    summary.rejectedByColumn[2], formatLines(summary.firstRejectedLines)),
        "leave them out of the series"));
  }
  // Both times get the same three checks; only the label in the messages differs. The pairs hold
  // pointers into summary, so each coverage is read where it lies.
  for (const auto& [which, coverage] : {std::pair{"primary", &summary.primary}, {"secondary", &summary.secondary}}) {
    if (coverage->outOfOrder > 0) {
      out.push_back(makeFinding(
          FindingKind::TimesOutOfOrder, Place{name, {}, {}},
          fmt::format("{} record(s) have a {} time below the record before (the first is stored record {})",
                      coverage->outOfOrder, which, coverage->firstOutOfOrderRow.value_or(0)),
          "match them all the same: nearest in time, the first in the file among equals"));
    }
    if (coverage->repeated > 0) {
      out.push_back(makeFinding(FindingKind::TimesRepeated, Place{name, {}, {}},
                                fmt::format("{} record(s) repeat a {} time of an earlier record", coverage->repeated,
                                            which),
                                "take the first in the file among records at the same distance"));
    }
    if (!coverage->gaps.empty()) {
      std::vector<std::string> named;
      // Names the first gapsNamed entries in the order gaps holds them. With five gaps, for
      // example, the message counts 5 and spells out three.
      for (std::size_t i = 0; i < std::min(gapsNamed, coverage->gaps.size()); ++i) {
        const Gap& gap = coverage->gaps[i];
        named.push_back(fmt::format("{} to {} ({})", formatDayClock(gap.from), formatDayClock(gap.to),
                                    formatDuration(gap.length())));
      }
      out.push_back(makeFinding(FindingKind::GapLongerThanWindow, Place{name, {}, {}},
                                fmt::format("{} gap(s) longer than the match window by {} time; the largest: {}",
                                            coverage->gaps.size(), which, fmt::join(named, ", ")),
                                "give events inside a gap, over an hour from both sides, the missing marker"));
    }
  }
}

void eventFindings(std::vector<Finding>& out, const EventsSummary& summary, const std::vector<EventFacts>& events,
                   int records, const FileFacts& eventFile, const FileFacts& shipFile, const FileFacts& result) {
  if (summary.eventsRead == 0) {
    out.push_back(makeFinding(FindingKind::NoEvents, Place{eventFile.name, {}, {}},
                              "the event times file holds no complete event",
                              result.exists ? fmt::format("write no line and leave {} as it is", result.name)
                                            : fmt::format("write no line: {} is created empty", result.name)));
    // Without events nothing else about them is reported, not even an empty ship series.
    return;
  }
  if (records == 0) {
    out.push_back(makeFinding(FindingKind::EmptySeries, Place{shipFile.name, {}, {}},
                              "the ship data file holds no usable record", "give every event the missing marker"));
    // An empty series would leave every event unmatched, so this one finding stands in for all the
    // per-event ones.
    return;
  }
  // Unmatched counts per time. With 10 events, 8 matched by primary and 9 by secondary, these are
  // 2 and 1. When both are zero no finding follows.
  const int byPrimary = summary.eventsRead - summary.matchedByPrimary;
  const int bySecondary = summary.eventsRead - summary.matchedBySecondary;
  if (byPrimary == 0 && bySecondary == 0) return;
  std::vector<int> lines;
  std::optional<int> first;
  for (const EventFacts& event : events) {
    // An event missing either time counts here. Its line is kept only while fewer than five are
    // listed, and first takes the first event that has a line.
    if (event.matchedByPrimary && event.matchedBySecondary) continue;
    if (!first) first = event.line;
    if (event.line && lines.size() < unmatchedLinesNamed) lines.push_back(*event.line);
  }
  // Events beyond both ends of the series by both times, more of them than
  // events that match: the series is not the one the events were taken on.
  const auto beyond = [](const EventPlacement& placement) {
    return placement.where == EventWhere::BeforeSeries || placement.where == EventWhere::AfterSeries;
  };
  int farOut = 0;
  std::optional<int> firstFarOut;
  for (const EventFacts& event : events) {
    // Only an event matched by neither time, and lying before or after the series by both times,
    // counts as far out.
    if (event.matchedByPrimary || event.matchedBySecondary || !beyond(event.primary) || !beyond(event.secondary)) {
      continue;
    }
    ++farOut;
    if (!firstFarOut) firstFarOut = event.line;
  }
  const int matched = summary.eventsRead - summary.unmatched;
  // With 10 events and 7 unmatched, 3 match, and 5 far-out events exceed 3, so the finding is
  // raised. Requiring matched > 0 leaves the case where every event is unmatched to the finding
  // below.
  if (matched > 0 && farOut > matched) {
    out.push_back(makeFinding(
        FindingKind::EventsBeyondSeries, Place{eventFile.name, firstFarOut, {}},
        fmt::format("{} of {} event(s) lie beyond the series by both times (more than the window before its first "
                    "or after its last record), more than the {} that match: is the ship file cut, or of another "
                    "cruise?",
                    farOut, summary.eventsRead, matched),
        "write the missing marker -99.9999 in their value columns"));
  }
  // Exactly one of this finding and the general unmatched finding is added; the far-out finding
  // may come with either.
  if (summary.unmatched == summary.eventsRead) {
    out.push_back(makeFinding(FindingKind::EveryEventUnmatched, Place{eventFile.name, first, {}},
                              fmt::format("none of the {} event(s) has a record within the match window by either time",
                                          summary.eventsRead),
                              "write the missing marker -99.9999 in the value columns of every line"));
    return;
  }
  out.push_back(makeFinding(
      FindingKind::EventsUnmatched, Place{eventFile.name, first, {}},
      fmt::format("{} of {} event(s) have no record within the match window by primary time, {} by secondary "
                  "time{}",
                  byPrimary, summary.eventsRead, bySecondary,
                  lines.empty() ? std::string() : fmt::format("; first at line(s) {}", formatLines(lines))),
      "write the missing marker -99.9999 in their value columns"));
}

}  // namespace shipmatch::check
