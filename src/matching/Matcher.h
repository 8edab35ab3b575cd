// Nearest-time matching of events against the ship series through an index.
#pragma once

#include <cstdint>
#include <vector>

#include "loading/EventTable.h"
#include "loading/ShipSeries.h"
#include "matching/MatchRow.h"
#include "matching/RangeMinimum.h"

namespace shipmatch {

// The series ordered by one of its times, for searches by time. Ship data
// is nearly always in time order already (one reading a minute, some stamps
// repeated); such a series is searched in place and the index holds nothing.
// Otherwise it holds the times sorted by (time, row) and, for each sorted
// position, the row it came from.
//
// Finite times are assumed; the loaders deliver no others.
class TimeIndex {
 public:
  TimeIndex() = default;
  // `inSeriesOrder`: whether `time` never decreases from one row to the next.
  TimeIndex(const ShipSeries& series, double ShipRecord::*time, bool inSeriesOrder);

  // The row whose rounded distance |time - day| is the smallest and below
  // the match window, the first in series order among equals; -1 when there
  // is none. `position` is where the search starts (the sorted position of
  // the previous event; negative for none) and is left at this event's:
  // events in time order then cost a few steps each.
  std::int32_t nearestRow(const ShipSeries& series, double day, std::int32_t& position) const;

  bool inSeriesOrder() const { return inSeriesOrder_; }

 private:
  template <bool rowsInOrder, class TimeAt>
  std::int32_t nearestRowIn(TimeAt timeAt, double day, std::int32_t& position) const;

  double ShipRecord::*time_ = &ShipRecord::primaryTime;
  std::int32_t count_ = 0;
  bool inSeriesOrder_ = true;
  std::vector<double> sortedTimes_;       // empty when in series order
  std::vector<std::int32_t> seriesRow_;   // row of each sorted position
  RangeMinimum firstRow_;                 // over seriesRow_
};

// One index per time; built once, after the series is loaded, and valid for
// that series as long as it stays unchanged.
struct ShipIndex {
  TimeIndex primary;
  TimeIndex secondary;
};

// Where the previous event's searches ended, one position per time; -1
// before the first.
struct MatchCursor {
  std::int32_t primary = -1;
  std::int32_t secondary = -1;
};

ShipIndex buildShipIndex(const ShipSeries& series);

// The same row as a scan of the whole series in order would give: for each
// time, the record of smallest rounded distance |time - eventDay| below the
// window, the first in series order among equals.
MatchRow matchEvent(const EventRecord& event, const ShipSeries& series, const ShipIndex& index);

// The same, starting the searches where the previous event's ended: the
// form to use for a whole event table. The row never depends on the cursor.
MatchRow matchEvent(const EventRecord& event, const ShipSeries& series, const ShipIndex& index,
                    MatchCursor& cursor);

}  // namespace shipmatch
