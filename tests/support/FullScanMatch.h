// The match of one event by a scan of the whole series in order: the
// definition every faster search must agree with, kept literal on purpose.
#pragma once

#include <cmath>
#include <cstddef>

#include "loading/EventTable.h"
#include "loading/ShipSeries.h"
#include "matching/MatchRow.h"

namespace shipmatch {

inline MatchRow fullScanMatch(const EventRecord& event, const ShipSeries& series) {
  MatchRow row;  // missing marker and window already in place
  row.tag = event.tag;
  row.hour = event.hour;
  row.minute = event.minute;
  row.second = event.second;
  double secondaryOffset = matchWindow;
  for (std::size_t i = 0; i < static_cast<std::size_t>(series.count); ++i) {
    const ShipRecord& record = series.rows[i];
    const double primaryDistance = std::fabs(record.primaryTime - event.eventDay);
    const double secondaryDistance = std::fabs(record.secondaryTime - event.eventDay);
    if (primaryDistance < row.primaryOffset) {
      row.primaryOffset = primaryDistance;
      row.scaledValue = record.scaledValue;
      row.primaryValue = record.primaryValue;
    }
    if (secondaryDistance < secondaryOffset) {
      secondaryOffset = secondaryDistance;
      row.secondaryValue = record.secondaryValue;
    }
  }
  return row;
}

}  // namespace shipmatch
