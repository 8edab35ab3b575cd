// Some rows of a series sorted by one of their times, for searches by time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "loading/ShipSeries.h"
#include "matching/NearestRecord.h"
#include "matching/RangeMinimum.h"

namespace shipmatch {

// The times of the given rows sorted by (time, row), the row of each sorted
// position, and a range minimum over those rows: distinct times can round to
// the same distance, so the first row of a run of equal distances is the
// smallest row anywhere in it, not the one at its start.
class SortedTimes {
 public:
  SortedTimes() = default;
  SortedTimes(const ShipRecord* rows, double ShipRecord::*time, std::span<const std::int32_t> rowsToSort);

  // The nearest of these rows to `day`. `position` is the sorted position
  // where the search starts (the previous event's; negative for none) and
  // is left at this event's.
  NearestRecord nearest(double day, std::int32_t& position) const;

  std::size_t size() const { return times_.size(); }

 private:
  std::vector<double> times_;
  std::vector<std::int32_t> rows_;  // row of each sorted position
  RangeMinimum firstRow_;           // over rows_
};

}  // namespace shipmatch
