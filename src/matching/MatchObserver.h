// What the matcher tells a listener about each event: for a program that
// explains a run. The run itself sets none.
#pragma once

#include <cstddef>

#include "loading/EventTable.h"
#include "matching/NearestRecord.h"

namespace shipmatch {

class MatchObserver {
 public:
  virtual ~MatchObserver() = default;
  // Event `index` of the table and the records it matched by primary and by
  // secondary time: each the position of the accepted record in series
  // order (from 0) and its distance |time - eventDay|, or row -1 and an
  // infinite distance where none lies within the window. The same whichever
  // matcher serves the run. Told for every event, in table order, once the
  // ship file is read and closed and before the result file is opened
  // (whether or not that open then succeeds).
  virtual void eventMatched(std::size_t /*index*/, const EventRecord& /*event*/, NearestRecord /*primary*/,
                            NearestRecord /*secondary*/) {}
};

}  // namespace shipmatch
