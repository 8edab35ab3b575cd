#include "matching/InOrderRows.h"

#include <algorithm>
#include <cmath>

#include "matching/MatchRow.h"
#include "matching/PositionSearch.h"

namespace shipmatch {

NearestRecord InOrderRows::nearest(const ShipRecord* rows, double day, InOrderCursor& cursor) const {
  const auto rangeCount = static_cast<Position>(ranges_.size());
  if (rangeCount == 0) return {};
  const RowRange* ranges = ranges_.data();
  const auto time = time_;
  const auto isBeforeDay = [rows, time, day](Position row) { return rows[row].*time < day; };
  const auto distance = [rows, time, day](Position row) { return std::fabs(rows[row].*time - day); };
  // A range lies wholly before the day when its last row does.
  const auto rangeBeforeDay = [&](Position range) { return isBeforeDay(ranges[range].end - 1); };

  // The split: the first row not before the day, in the first range that
  // holds one; or the end of the last range when every row is before it.
  Position range = 0;
  Position split = 0;
  if (rangeCount == 1) {
    // A series in order: no range to find.
    const RowRange all = ranges[0];
    split = cursor.range < 0 ? partitionPoint(all.first, all.end, isBeforeDay)
                             : partitionPointFrom(all.first, all.end, std::clamp<Position>(cursor.row, all.first, all.end),
                                                  isBeforeDay);
  } else if (cursor.range < 0) {
    range = partitionPoint(0, rangeCount, rangeBeforeDay);
    if (range < rangeCount) split = partitionPoint(ranges[range].first, ranges[range].end, isBeforeDay);
  } else {
    const Position from = std::min<Position>(cursor.range, rangeCount - 1);
    range = partitionPointFrom(0, rangeCount, from, rangeBeforeDay);
    if (range < rangeCount) {
      const RowRange here = ranges[range];
      const Position start = range == from  ? std::clamp<Position>(cursor.row, here.first, here.end)
                             : range > from ? here.first
                                            : here.end;
      split = partitionPointFrom(here.first, here.end, start, isBeforeDay);
    }
  }
  if (range == rangeCount) {
    range = rangeCount - 1;
    split = ranges[range].end;
  }
  cursor = {static_cast<std::int32_t>(range), static_cast<std::int32_t>(split)};

  // The neighbours of the day: the kept row before the split, which may end
  // the range before, and the split itself.
  Position belowRange = range;
  Position below = split - 1;
  if (split == ranges[range].first) {
    belowRange = range - 1;
    below = range > 0 ? ranges[range - 1].end - 1 : -1;
  }
  constexpr double none = NearestRecord{}.distance;
  const double belowDistance = below >= 0 ? distance(below) : none;
  const double aboveDistance = split < ranges[range].end ? distance(split) : none;
  const double nearest = std::min(belowDistance, aboveDistance);
  if (!(nearest < matchWindow)) return {};
  // Every row before the day comes before every row after it.
  if (belowDistance != nearest) return {nearest, static_cast<std::int32_t>(split)};

  // The first row of the run at the nearest distance that ends at `below`;
  // among equal times or tiny ones it can reach back over several ranges.
  const auto farther = [&](Position row) { return distance(row) > nearest; };
  Position first = gallopBackward(ranges[belowRange].first, below, farther);
  while (first == ranges[belowRange].first && belowRange > 0 && distance(ranges[belowRange - 1].end - 1) == nearest) {
    --belowRange;
    first = gallopBackward(ranges[belowRange].first, ranges[belowRange].end - 1, farther);
  }
  return {nearest, static_cast<std::int32_t>(first)};
}

}  // namespace shipmatch
