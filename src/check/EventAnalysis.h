// Per event: the run's match verdict, and for an event without a match the
// nearest record and where the event lies against the series.
#pragma once

#include <vector>

#include "check/Report.h"
#include "loading/EventTable.h"
#include "loading/ShipSeries.h"

namespace shipmatch::check {

// Where `day` lies against the ascending `sorted` times of one column.
EventPlacement placeEvent(double day, const std::vector<double>& sorted, bool matched);

// One entry per event of `events`, in table order. `lines` gives each
// event's line in its file (may be shorter, or empty, when unknown);
// `sortedPrimary` and `sortedSecondary` are the series' times, ascending.
std::vector<EventFacts> analyseEvents(const EventTable& events, const std::vector<int>& lines,
                                      const ShipSeries& series, const std::vector<double>& sortedPrimary,
                                      const std::vector<double>& sortedSecondary);

EventsSummary summariseEvents(const std::vector<EventFacts>& events);

}  // namespace shipmatch::check
