// Per event: the run's match verdict, and for an event without a match the
// nearest record and where the event lies against the series.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "check/Report.h"
#include "check/RunWalk.h"
#include "loading/EventTable.h"

namespace shipmatch::check {

// Where `day` lies against the ascending `sorted` times of one column.
EventPlacement placeEvent(double day, std::span<const double> sorted, bool matched);

// One entry per event read, in table order: its line, its match as the run
// told it (none: the run did not get to match) and where it lies against
// the series' times, `sortedPrimary` and `sortedSecondary`, ascending.
std::vector<EventFacts> describeEvents(std::span<const EventRecord> events, std::span<const int> lines,
                                       std::span<const std::optional<EventMatch>> matches,
                                       std::span<const double> sortedPrimary, std::span<const double> sortedSecondary);

EventsSummary summariseEvents(const std::vector<EventFacts>& events);

}  // namespace shipmatch::check
