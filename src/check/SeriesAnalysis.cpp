#include "check/SeriesAnalysis.h"

#include <algorithm>
#include <cmath>

#include "matching/MatchRow.h"

namespace shipmatch::check {
namespace {

// Two times in order join when the second lies at most the window after the
// first: a longer step is a gap.
bool apart(double earlier, double later) { return later - earlier > matchWindow; }

}  // namespace

void CoverageBuilder::add(double time) {
  ++rows_;
  if (last_ && time < *last_) {
    ++outOfOrder_;
    if (!firstOutOfOrderRow_) firstOutOfOrderRow_ = rows_;
  } else if (last_ && time == *last_) {
    ++repeated_;
  }
  last_ = time;
  // Nearly every record comes after those before it in time.
  if (intervals_.empty() || (time >= intervals_.back().from && apart(intervals_.back().to, time))) {
    intervals_.push_back(TimeSpan{time, time});
    return;
  }
  if (time >= intervals_.back().from) {
    intervals_.back().to = std::max(intervals_.back().to, time);
    return;
  }
  // Out of order: the first interval that does not end before it.
  const auto next = std::lower_bound(intervals_.begin(), intervals_.end(), time,
                                     [](const TimeSpan& interval, double t) { return interval.to < t; });
  if (next->from <= time) return;  // inside it
  const bool joinsNext = !apart(time, next->from);
  const bool joinsBefore = next != intervals_.begin() && !apart((next - 1)->to, time);
  if (joinsBefore && joinsNext) {
    (next - 1)->to = next->to;
    intervals_.erase(next);
  } else if (joinsBefore) {
    (next - 1)->to = time;
  } else if (joinsNext) {
    next->from = time;
  } else {
    intervals_.insert(next, TimeSpan{time, time});
  }
}

TimeCoverage CoverageBuilder::coverage() const {
  TimeCoverage coverage;
  coverage.outOfOrder = outOfOrder_;
  coverage.firstOutOfOrderRow = firstOutOfOrderRow_;
  coverage.repeated = repeated_;
  if (intervals_.empty()) return coverage;
  coverage.range = TimeSpan{intervals_.front().from, intervals_.back().to};
  coverage.intervals = intervals_;
  for (std::size_t i = 1; i < intervals_.size(); ++i) {
    coverage.gaps.push_back(Gap{intervals_[i - 1].to, intervals_[i].from});
  }
  // Collected in time order; a stable sort keeps that order among equals.
  std::stable_sort(coverage.gaps.begin(), coverage.gaps.end(),
                   [](const Gap& a, const Gap& b) { return a.length() > b.length(); });
  return coverage;
}

EventPlacement placeEvent(double day, std::span<const TimeSpan> intervals, std::optional<double> matchDistance) {
  EventPlacement placement;
  if (matchDistance) {
    // The run's match is the nearest record.
    placement.nearestDistance = matchDistance;
    return placement;
  }
  if (intervals.empty()) {
    placement.where = EventWhere::EmptySeries;
    return placement;
  }
  // The first interval that does not end before the day.
  const auto next = std::lower_bound(intervals.begin(), intervals.end(), day,
                                     [](const TimeSpan& interval, double t) { return interval.to < t; });
  if (next != intervals.end() && next->from <= day) {
    // Among records closer than the window to each other: such an event has
    // a record nearby, and is unmatched only where the run never matched.
    return placement;
  }
  double nearest = HUGE_VAL;
  if (next != intervals.end()) nearest = std::fabs(next->from - day);
  if (next != intervals.begin()) nearest = std::min(nearest, std::fabs((next - 1)->to - day));
  placement.nearestDistance = nearest;
  if (next == intervals.begin()) {
    placement.where = EventWhere::BeforeSeries;
  } else if (next == intervals.end()) {
    placement.where = EventWhere::AfterSeries;
  } else {
    placement.where = EventWhere::InGap;
    placement.gap = Gap{(next - 1)->to, next->from};
  }
  return placement;
}

}  // namespace shipmatch::check
