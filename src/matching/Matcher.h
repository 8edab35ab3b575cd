// Nearest-time matching of events against the ship series through an index.
#pragma once

#include <cstdint>
#include <vector>

#include "loading/EventTable.h"
#include "loading/ShipSeries.h"
#include "matching/MatchRow.h"

namespace shipmatch {

// The series ordered by one of its times, for searches by time.
class TimeIndex {
 public:
  // ... built by buildShipIndex; layout is the matcher's own.
};

struct ShipIndex {
  // Filled by buildShipIndex: one ordering by primary time, one by secondary time.
};

ShipIndex buildShipIndex(const ShipSeries& series);

// The same row as a scan of the whole series in order would give: for each
// time, the record of smallest rounded distance |time - eventDay| below the
// window, the first in series order among equals.
MatchRow matchEvent(const EventRecord& event, const ShipSeries& series, const ShipIndex& index);

}  // namespace shipmatch
