// Nearest-time matching of events against the ship series through an index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loading/EventTable.h"
#include "loading/ShipSeries.h"
#include "matching/InOrderRows.h"
#include "matching/MatchRow.h"
#include "matching/NearestRecord.h"
#include "matching/SortedTimes.h"

namespace shipmatch {

// Where the previous event's search by one time ended, in each part of its index.
struct TimeCursor {
  InOrderCursor inOrder;
  std::int32_t outOfOrder = -1;
};

// The series searched by one of its times. Ship data is in time order but
// for a few rows (a swapped pair, a repeated or misplaced stamp): the rows
// that keep the order are searched in place, and only the few that break it
// are sorted, apart. Building costs one pass over the series and a sort of
// the rows out of order; a series out of order throughout still works, at
// the cost of sorting most of it.
//
// Finite times are assumed; the loaders deliver no others.
class TimeIndex {
 public:
  TimeIndex() = default;
  TimeIndex(const ShipRecord* rows, double ShipRecord::*time, OrderSplit&& split);

  // The row whose rounded distance |time - day| is the smallest and below
  // the match window, the first in series order among equals; -1 when there
  // is none. `cursor` is where the search starts and is left at this
  // event's: events in time order then cost a few steps each.
  std::int32_t nearestRow(const ShipSeries& series, double day, TimeCursor& cursor) const;

  // How the series was split: ranges of rows in order, and rows out of order.
  std::size_t inOrderRanges() const { return inOrder_.rangeCount(); }
  std::size_t rowsOutOfOrder() const { return outOfOrder_.size(); }

 private:
  InOrderRows inOrder_;
  SortedTimes outOfOrder_;
};

// One index per time; built once, after the series is loaded, and valid for
// that series as long as it stays unchanged.
struct ShipIndex {
  TimeIndex primary;
  TimeIndex secondary;
};

// Where the previous event's searches ended; a fresh cursor before the first.
struct MatchCursor {
  TimeCursor primary;
  TimeCursor secondary;
};

ShipIndex buildShipIndex(const ShipSeries& series);

// The row each time matches for `day`, -1 where none lies within the window.
struct MatchedRows {
  std::int32_t primary = -1;
  std::int32_t secondary = -1;
};

// Both searches for `day`, starting where the previous event's ended.
MatchedRows findMatchedRows(double day, const ShipSeries& series, const ShipIndex& index, MatchCursor& cursor);

// The rows found for `day` with their distances, as a listener is told them.
NearestRecords nearestRecordsOf(double day, const ShipSeries& series, MatchedRows rows);

// The result row of `event` with the rows its searches found.
MatchRow matchRowOf(const EventRecord& event, const ShipSeries& series, MatchedRows rows);

// The same row as a scan of the whole series in order would give: for each
// time, the record of smallest rounded distance |time - eventDay| below the
// window, the first in series order among equals.
MatchRow matchEvent(const EventRecord& event, const ShipSeries& series, const ShipIndex& index);

// The same, starting the searches where the previous event's ended: the
// form to use for a whole event table. The row never depends on the cursor.
MatchRow matchEvent(const EventRecord& event, const ShipSeries& series, const ShipIndex& index,
                    MatchCursor& cursor);

}  // namespace shipmatch
