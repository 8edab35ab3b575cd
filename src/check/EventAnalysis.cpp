/*
 * Builds one EventFacts per event from the event table, the event's source lines and the run's
 * match distances, then counts the verdicts. A distance that is not finite stands for no match.
 * The same optional distance feeds placeEvent against the intervals of each time. When matches is
 * empty, no event is placed at all.
 */
#include "check/EventAnalysis.h"

#include <cmath>

#include "check/SeriesAnalysis.h"
#include "matching/MatchRow.h"

namespace shipmatch::check {

std::vector<EventFacts> describeEvents(std::span<const EventRecord> events, std::span<const int> lines,
                                       std::span<const EventMatch> matches, const SeriesSummary& series) {
  // A non-finite distance such as infinity becomes empty, so has_value is the match verdict.
  const auto distanceOf = [](double distance) {
    return std::isfinite(distance) ? std::optional<double>(distance) : std::nullopt;
  };
  std::vector<EventFacts> facts(events.size());
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const EventRecord& event = events[i];
    EventFacts& fact = facts[i];
    // lines may be shorter than events; events past its end keep no line.
    if (i < lines.size()) fact.line = lines[i];
    fact.tag = event.tag;
    fact.hour = event.hour;
    fact.minute = event.minute;
    fact.second = event.second;
    fact.day = event.eventDay;
    fact.primaryOffset = matchWindow;  // as written for an event without a match
    std::optional<double> primary;
    std::optional<double> secondary;
    // Events past the end of a non-empty matches get no distance, so they count as matched by
    // neither time.
    if (i < matches.size()) {
      primary = distanceOf(matches[i].primary);
      secondary = distanceOf(matches[i].secondary);
    }
    fact.matchedByPrimary = primary.has_value();
    fact.matchedBySecondary = secondary.has_value();
    if (primary) fact.primaryOffset = *primary;
    if (matches.empty()) {
      // The run ends before it matches: no event is matched, nor unmatched.
      fact.primary.where = fact.secondary.where = EventWhere::NotMatched;
      continue;
    }
    fact.primary = placeEvent(event.eventDay, series.primary.intervals, primary);
    fact.secondary = placeEvent(event.eventDay, series.secondary.intervals, secondary);
  }
  return facts;
}

EventsSummary summariseEvents(const std::vector<EventFacts>& events) {
  EventsSummary summary;
  summary.eventsRead = static_cast<int>(events.size());
  for (const EventFacts& event : events) {
    summary.matchedByPrimary += event.matchedByPrimary ? 1 : 0;
    summary.matchedBySecondary += event.matchedBySecondary ? 1 : 0;
    // An event counts as unmatched only when neither time matched, so this total never exceeds
    // either per-time miss count.
    summary.unmatched += !event.matchedByPrimary && !event.matchedBySecondary ? 1 : 0;
  }
  return summary;
}

}  // namespace shipmatch::check
