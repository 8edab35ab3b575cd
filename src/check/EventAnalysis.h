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

// One entry per event read, in table order: its line, its match as the run
// told it (`matches` is empty where the run did not get to match) and where
// it lies against the intervals each time of the series covers.
std::vector<EventFacts> describeEvents(std::span<const EventRecord> events, std::span<const int> lines,
                                       std::span<const EventMatch> matches, const SeriesSummary& series);

EventsSummary summariseEvents(const std::vector<EventFacts>& events);

}  // namespace shipmatch::check
