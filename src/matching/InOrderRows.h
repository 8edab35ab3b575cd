// The rows of a series that keep the time order, searched in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "loading/ShipSeries.h"
#include "matching/NearestRecord.h"
#include "matching/OrderSplit.h"

namespace shipmatch {

// Where the previous search ended: the range and the first row in it whose
// time is not before the day. -1 before the first search.
struct InOrderCursor {
  std::int32_t range = -1;
  std::int32_t row = -1;
};

// Ranges of consecutive rows whose times, taken one range after the other,
// never decrease. A series in time order is one range; each row out of order
// cuts one more. The rows are read where they are, so a position is a row and
// the first position among equal distances is the first row.
class InOrderRows {
 public:
  InOrderRows() = default;
  InOrderRows(double ShipRecord::*time, std::vector<RowRange> ranges) : time_(time), ranges_(std::move(ranges)) {}

  // The nearest of these rows to `day`, starting from the previous search
  // and leaving `cursor` at this one.
  NearestRecord nearest(const ShipRecord* rows, double day, InOrderCursor& cursor) const;

  std::size_t rangeCount() const { return ranges_.size(); }

 private:
  double ShipRecord::*time_ = &ShipRecord::primaryTime;
  std::vector<RowRange> ranges_;
};

}  // namespace shipmatch
