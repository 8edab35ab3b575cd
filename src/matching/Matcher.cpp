#include "matching/Matcher.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace shipmatch {

TimeIndex::TimeIndex(const ShipRecord* rows, double ShipRecord::*time, OrderSplit&& split)
    : inOrder_(time, std::move(split.kept())) {
  const std::vector<std::int32_t> setAside = std::move(split.setAsideRows());  // freed once sorted
  outOfOrder_ = SortedTimes(rows, time, setAside);
}

// Rounding is monotone, so over ascending times the rounded distance
// |fl(time - day)| never grows up to the day and never shrinks after it: each
// part finds its nearest rows beside the day. The rows kept in order never
// decrease (equal times allowed) and lie where they are, so there the first
// position among equal distances is the first row; the rows set apart carry
// their row numbers. Of the two finds the nearer wins, the earlier row on a tie.
std::int32_t TimeIndex::nearestRow(const ShipSeries& series, double day, TimeCursor& cursor) const {
  const NearestRecord inOrder = inOrder_.nearest(series.rows.get(), day, cursor.inOrder);
  if (outOfOrder_.size() == 0) return inOrder.row;
  return nearerOf(inOrder, outOfOrder_.nearest(day, cursor.outOfOrder)).row;
}

ShipIndex buildShipIndex(const ShipSeries& series) {
  const ShipRecord* rows = series.rows.get();
  OrderSplit primary(rows, &ShipRecord::primaryTime);
  OrderSplit secondary(rows, &ShipRecord::secondaryTime);
  // One pass over the rows for both times: the series is large, the test is
  // cheap. Stretches that both times keep, nearly all of a ship series, are
  // found by a plain comparison with the last row kept and taken whole.
  std::int32_t row = 0;
  while (row < series.count) {
    double primaryTime = primary.lastKeptTime();
    double secondaryTime = secondary.lastKeptTime();
    std::int32_t end = row;
    while (end < series.count && !(rows[end].primaryTime < primaryTime) && !(rows[end].secondaryTime < secondaryTime)) {
      primaryTime = rows[end].primaryTime;
      secondaryTime = rows[end].secondaryTime;
      ++end;
    }
    primary.keepStretch(row, end);
    secondary.keepStretch(row, end);
    if (end == series.count) break;
    primary.add(end);
    secondary.add(end);
    row = end + 1;
  }
  ShipIndex index;
  index.primary = TimeIndex(rows, &ShipRecord::primaryTime, std::move(primary));
  index.secondary = TimeIndex(rows, &ShipRecord::secondaryTime, std::move(secondary));
  return index;
}

MatchRow matchEvent(const EventRecord& event, const ShipSeries& series, const ShipIndex& index) {
  MatchCursor fresh;
  return matchEvent(event, series, index, fresh);
}

MatchedRows findMatchedRows(double day, const ShipSeries& series, const ShipIndex& index, MatchCursor& cursor) {
  return {index.primary.nearestRow(series, day, cursor.primary),
          index.secondary.nearestRow(series, day, cursor.secondary)};
}

NearestRecords nearestRecordsOf(double day, const ShipSeries& series, MatchedRows rows) {
  NearestRecords nearest;
  if (rows.primary >= 0) {
    nearest.primary = {std::fabs(series.rows[static_cast<std::size_t>(rows.primary)].primaryTime - day), rows.primary};
  }
  if (rows.secondary >= 0) {
    nearest.secondary = {std::fabs(series.rows[static_cast<std::size_t>(rows.secondary)].secondaryTime - day),
                         rows.secondary};
  }
  return nearest;
}

MatchRow matchRowOf(const EventRecord& event, const ShipSeries& series, MatchedRows rows) {
  MatchRow row;
  row.tag = event.tag;
  row.hour = event.hour;
  row.minute = event.minute;
  row.second = event.second;
  if (rows.primary >= 0) {
    const ShipRecord& record = series.rows[static_cast<std::size_t>(rows.primary)];
    row.primaryOffset = std::fabs(record.primaryTime - event.eventDay);
    row.scaledValue = record.scaledValue;
    row.primaryValue = record.primaryValue;
  }
  if (rows.secondary >= 0) {
    row.secondaryValue = series.rows[static_cast<std::size_t>(rows.secondary)].secondaryValue;
  }
  return row;
}

MatchRow matchEvent(const EventRecord& event, const ShipSeries& series, const ShipIndex& index,
                    MatchCursor& cursor) {
  return matchRowOf(event, series, findMatchedRows(event.eventDay, series, index, cursor));
}

}  // namespace shipmatch
