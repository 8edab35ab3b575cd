#include "check/EventAnalysis.h"

#include <algorithm>
#include <cmath>

#include "matching/Matcher.h"

namespace shipmatch::check {

EventPlacement placeEvent(double day, const std::vector<double>& sorted, bool matched) {
  EventPlacement placement;
  if (sorted.empty()) {
    placement.where = matched ? EventWhere::Matched : EventWhere::EmptySeries;
    return placement;
  }
  // The rounded distance grows on each side away from the event, so the
  // nearest time is one of the two around it.
  const auto after = std::lower_bound(sorted.begin(), sorted.end(), day);
  double nearest = HUGE_VAL;
  if (after != sorted.end()) nearest = std::fabs(*after - day);
  if (after != sorted.begin()) nearest = std::min(nearest, std::fabs(*(after - 1) - day));
  placement.nearestDistance = nearest;
  if (matched) {
    placement.where = EventWhere::Matched;
  } else if (after == sorted.begin()) {
    placement.where = EventWhere::BeforeSeries;
  } else if (after == sorted.end()) {
    placement.where = EventWhere::AfterSeries;
  } else {
    placement.where = EventWhere::InGap;
    placement.gap = Gap{*(after - 1), *after};
  }
  return placement;
}

std::vector<EventFacts> analyseEvents(const EventTable& events, const std::vector<int>& lines,
                                      const ShipSeries& series, const std::vector<double>& sortedPrimary,
                                      const std::vector<double>& sortedSecondary) {
  std::vector<EventFacts> facts(static_cast<std::size_t>(events.count));
  const ShipIndex index = buildShipIndex(series);
  MatchCursor cursor;
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const EventRecord& event = events.rows[i];
    EventFacts& fact = facts[i];
    if (i < lines.size()) fact.line = lines[i];
    fact.tag = event.tag;
    fact.hour = event.hour;
    fact.minute = event.minute;
    fact.second = event.second;
    fact.day = event.eventDay;
    // The run's own searches give the verdict; its row gives the written offset.
    const MatchedRows rows = findMatchedRows(event.eventDay, series, index, cursor);
    fact.primaryOffset = matchRowOf(event, series, rows).primaryOffset;
    fact.matchedByPrimary = rows.primary >= 0;
    fact.matchedBySecondary = rows.secondary >= 0;
    fact.primary = placeEvent(event.eventDay, sortedPrimary, fact.matchedByPrimary);
    fact.secondary = placeEvent(event.eventDay, sortedSecondary, fact.matchedBySecondary);
  }
  return facts;
}

EventsSummary summariseEvents(const std::vector<EventFacts>& events) {
  EventsSummary summary;
  summary.eventsRead = static_cast<int>(events.size());
  for (const EventFacts& event : events) {
    summary.matchedByPrimary += event.matchedByPrimary ? 1 : 0;
    summary.matchedBySecondary += event.matchedBySecondary ? 1 : 0;
    summary.unmatched += !event.matchedByPrimary && !event.matchedBySecondary ? 1 : 0;
  }
  return summary;
}

}  // namespace shipmatch::check
