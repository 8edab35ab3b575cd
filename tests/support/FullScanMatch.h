// The match of one event by a scan of the whole series in order: the
// definition every faster search must agree with, kept literal on purpose.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "loading/EventTable.h"
#include "loading/ShipSeries.h"
#include "matching/MatchRow.h"
#include "matching/NearestRecord.h"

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

// The rows the same scan takes for `day`, with their distances.
inline NearestRecords fullScanNearest(double day, const ShipSeries& series) {
  NearestRecords nearest;
  for (std::size_t i = 0; i < static_cast<std::size_t>(series.count); ++i) {
    const ShipRecord& record = series.rows[i];
    const double primaryDistance = std::fabs(record.primaryTime - day);
    const double secondaryDistance = std::fabs(record.secondaryTime - day);
    if (primaryDistance < matchWindow && primaryDistance < nearest.primary.distance) {
      nearest.primary = {primaryDistance, static_cast<std::int32_t>(i)};
    }
    if (secondaryDistance < matchWindow && secondaryDistance < nearest.secondary.distance) {
      nearest.secondary = {secondaryDistance, static_cast<std::int32_t>(i)};
    }
  }
  return nearest;
}

}  // namespace shipmatch
