#include "matching/SortedTimes.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "matching/MatchRow.h"
#include "matching/PositionSearch.h"

namespace shipmatch {
namespace {

struct TimeAndRow {
  double time;
  std::int32_t row;
};

}  // namespace

SortedTimes::SortedTimes(const ShipRecord* rows, double ShipRecord::*time, std::span<const std::int32_t> rowsToSort) {
  const std::size_t count = rowsToSort.size();
  if (count == 0) return;
  // Sorted together, then taken apart: the searches read the times alone.
  {
    const auto entries = std::make_unique_for_overwrite<TimeAndRow[]>(count);
    for (std::size_t i = 0; i < count; ++i) entries[i] = {rows[rowsToSort[i]].*time, rowsToSort[i]};
    // -0.0 and 0.0 are one time here, ordered by row like any other.
    std::sort(entries.get(), entries.get() + count, [](const TimeAndRow& a, const TimeAndRow& b) {
      return a.time < b.time || (!(b.time < a.time) && a.row < b.row);
    });
    times_.resize(count);
    rows_.resize(count);
    for (std::size_t position = 0; position < count; ++position) {
      times_[position] = entries[position].time;
      rows_[position] = entries[position].row;
    }
  }
  firstRow_ = RangeMinimum(rows_);
}

NearestRecord SortedTimes::nearest(double day, std::int32_t& position) const {
  const auto count = static_cast<Position>(times_.size());
  if (count == 0) return {};
  const double* times = times_.data();
  const auto isBeforeDay = [times, day](Position at) { return times[at] < day; };
  const auto distance = [times, day](Position at) { return std::fabs(times[at] - day); };

  // The split: times before it are below the day, times from it are not.
  const Position split = position < 0 ? partitionPoint(0, count, isBeforeDay)
                                      : partitionPointFrom(0, count, std::min<Position>(position, count), isBeforeDay);
  position = static_cast<std::int32_t>(split);

  constexpr double none = NearestRecord{}.distance;
  const double below = split > 0 ? distance(split - 1) : none;
  const double above = split < count ? distance(split) : none;
  const double nearest = std::min(below, above);
  if (!(nearest < matchWindow)) return {};

  // The runs at the nearest distance end at the split below the day and
  // start there above it; the first row is the smallest in either.
  const auto sortedAt = [](Position at) { return static_cast<std::size_t>(at); };
  std::int32_t row = NearestRecord{}.row;
  if (below == nearest) {
    const Position runStart = gallopBackward(0, split - 1, [&](Position at) { return distance(at) > nearest; });
    row = firstRow_.minimum(rows_, sortedAt(runStart), sortedAt(split));
  }
  if (above == nearest) {
    const Position runEnd = gallopForward(split + 1, count, [&](Position at) { return distance(at) == nearest; });
    const std::int32_t aboveRow = firstRow_.minimum(rows_, sortedAt(split), sortedAt(runEnd));
    row = row < 0 ? aboveRow : std::min(row, aboveRow);
  }
  return {nearest, row};
}

}  // namespace shipmatch
