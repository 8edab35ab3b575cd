// Coverage, gaps and order of the two times of a ship series, built as the
// run tells its kept records, without keeping them.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "check/Report.h"

namespace shipmatch::check {

// One time of the kept records, told in series order: the stretches they
// cover (records closer than the match window in time join), rows out of
// order and rows repeating the time of the row before.
class CoverageBuilder {
 public:
  void add(double time);
  // The coverage so far, its gaps largest first (ties in time order).
  TimeCoverage coverage() const;

 private:
  std::vector<TimeSpan> intervals_;  // ascending, each apart from the next by more than the window
  std::optional<double> last_;
  int rows_ = 0;
  int outOfOrder_ = 0;
  std::optional<int> firstOutOfOrderRow_;
  int repeated_ = 0;
};

// Where `day` lies against the intervals covered by one time of the series
// (ascending), for an event the run matched at `matchDistance` by that time
// or (none) not at all.
EventPlacement placeEvent(double day, std::span<const TimeSpan> intervals, std::optional<double> matchDistance);

}  // namespace shipmatch::check
