#include "check/EventAnalysis.h"

#include <algorithm>
#include <cmath>

#include "matching/MatchRow.h"

namespace shipmatch::check {

EventPlacement placeEvent(double day, std::span<const double> sorted, bool matched) {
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

std::vector<EventFacts> describeEvents(std::span<const EventRecord> events, std::span<const int> lines,
                                       std::span<const std::optional<EventMatch>> matches,
                                       std::span<const double> sortedPrimary, std::span<const double> sortedSecondary) {
  std::vector<EventFacts> facts(events.size());
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const EventRecord& event = events[i];
    EventFacts& fact = facts[i];
    if (i < lines.size()) fact.line = lines[i];
    fact.tag = event.tag;
    fact.hour = event.hour;
    fact.minute = event.minute;
    fact.second = event.second;
    fact.day = event.eventDay;
    fact.primaryOffset = matchWindow;  // as written for an event without a match
    if (i < matches.size() && matches[i]) {
      const EventMatch& match = *matches[i];
      fact.matchedByPrimary = match.primary.row >= 0;
      fact.matchedBySecondary = match.secondary.row >= 0;
      // The offset written: the distance of the primary match, the window without one.
      if (fact.matchedByPrimary) fact.primaryOffset = match.primary.distance;
    }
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
