#include "matching/Matcher.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>

namespace shipmatch {
namespace {

using Position = std::ptrdiff_t;

// The searches below rest on one fact: rounding is monotone, so over times
// in ascending order the rounded distance |fl(time - day)| never grows up to
// the day and never shrinks after it. Hence the nearest records are the
// neighbours of the day, and the records at the same smallest distance form
// one run of positions on each side of it (a long one when many distinct
// times round to the same distance, as tiny times seen from a day near 0.5).

// First position of [first, last) where `isBefore` is false, `isBefore`
// holding on a prefix of the range. The halving is written as a select, not
// a branch: its outcome is a coin toss that a branch would mispredict.
template <class Pred>
Position partitionPoint(Position first, Position last, Pred isBefore) {
  Position count = last - first;
  if (count <= 0) return first;
  while (count > 1) {
    const Position half = count / 2;
    first = isBefore(first + half) ? first + half : first;
    count -= half;
  }
  return first + (isBefore(first) ? 1 : 0);
}

// The same, in steps logarithmic in the distance of the answer from `first`.
template <class Pred>
Position gallopForward(Position first, Position last, Pred isBefore) {
  // Events in time order land a few dozen rows apart: a short forward walk
  // reads memory in order, which the processor fetches ahead, where the
  // probes of a galloping search each wait for their own cache miss.
  constexpr Position walkLimit = 48;
  const Position walkEnd = std::min(last, first + walkLimit);
  while (first < walkEnd && isBefore(first)) ++first;
  if (first < walkEnd || first == last) return first;
  Position known = first;  // isBefore holds on [first, known)
  Position probe = first;
  Position step = 1;
  while (probe < last && isBefore(probe)) {
    known = probe + 1;
    probe = known + step;
    step *= 2;
  }
  return partitionPoint(known, std::min(probe, last), isBefore);
}

// The same, in steps logarithmic in the distance of the answer from `last`.
template <class Pred>
Position gallopBackward(Position first, Position last, Pred isBefore) {
  Position known = last;  // isBefore fails on [known, last)
  Position probe = last - 1;
  Position step = 1;
  while (probe >= first && !isBefore(probe)) {
    known = probe;
    step *= 2;
    probe = known - step;
  }
  return partitionPoint(std::max(probe + 1, first), known, isBefore);
}

struct TimeAndRow {
  double time;
  std::int32_t row;
};

}  // namespace

TimeIndex::TimeIndex(const ShipSeries& series, double ShipRecord::*time, bool inSeriesOrder)
    : time_(time), count_(series.count), inSeriesOrder_(inSeriesOrder) {
  if (inSeriesOrder_) return;
  const ShipRecord* rows = series.rows.get();

  // The order among equal times (-0.0 and 0.0 included) does not matter: the
  // first row of a run comes from the range minimum, whatever the layout.
  const auto count = static_cast<std::size_t>(count_);
  const auto entries = std::make_unique_for_overwrite<TimeAndRow[]>(count);
  for (std::int32_t row = 0; row < count_; ++row) entries[static_cast<std::size_t>(row)] = {rows[row].*time, row};
  std::sort(entries.get(), entries.get() + count,
            [](const TimeAndRow& a, const TimeAndRow& b) { return a.time < b.time; });
  sortedTimes_.resize(count);
  seriesRow_.resize(count);
  for (std::size_t position = 0; position < count; ++position) {
    sortedTimes_[position] = entries[position].time;
    seriesRow_[position] = entries[position].row;
  }
  firstRow_ = RangeMinimum(seriesRow_);
}

std::int32_t TimeIndex::nearestRow(const ShipSeries& series, double day, std::int32_t& position) const {
  if (inSeriesOrder_) {
    const ShipRecord* rows = series.rows.get();
    const auto time = time_;
    return nearestRowIn<true>([rows, time](Position at) { return rows[at].*time; }, day, position);
  }
  const double* times = sortedTimes_.data();
  return nearestRowIn<false>([times](Position at) { return times[at]; }, day, position);
}

template <bool rowsInOrder, class TimeAt>
std::int32_t TimeIndex::nearestRowIn(TimeAt timeAt, double day, std::int32_t& position) const {
  const Position count = count_;
  const auto isBeforeDay = [&](Position at) { return timeAt(at) < day; };
  const auto distance = [&](Position at) { return std::fabs(timeAt(at) - day); };

  // The split: times before it are below the day, times from it are not.
  Position split = 0;
  if (position < 0) {
    split = partitionPoint(0, count, isBeforeDay);
  } else {
    const Position start = std::min<Position>(position, count);
    split = start < count && isBeforeDay(start) ? gallopForward(start + 1, count, isBeforeDay)
                                                : gallopBackward(0, start, isBeforeDay);
  }
  position = static_cast<std::int32_t>(split);

  constexpr double none = std::numeric_limits<double>::infinity();
  const double below = split > 0 ? distance(split - 1) : none;
  const double above = split < count ? distance(split) : none;
  const double nearest = std::min(below, above);
  if (!(nearest < matchWindow)) return -1;

  // First position of the run at the nearest distance below the day; the run ends at the split.
  const auto belowRunStart = [&] {
    return gallopBackward(0, split - 1, [&](Position at) { return distance(at) > nearest; });
  };
  if constexpr (rowsInOrder) {
    // Position is row: the first position of the runs is the first row.
    return static_cast<std::int32_t>(below == nearest ? belowRunStart() : split);
  } else {
    std::int32_t row = std::numeric_limits<std::int32_t>::max();
    if (below == nearest) {
      row = firstRow_.minimum(seriesRow_, static_cast<std::size_t>(belowRunStart()), static_cast<std::size_t>(split));
    }
    if (above == nearest) {
      const Position aboveEnd = gallopForward(split + 1, count, [&](Position at) { return distance(at) == nearest; });
      row = std::min(row, firstRow_.minimum(seriesRow_, static_cast<std::size_t>(split),
                                            static_cast<std::size_t>(aboveEnd)));
    }
    return row;
  }
}

ShipIndex buildShipIndex(const ShipSeries& series) {
  // One pass over the rows for both times: the series is large, the test is cheap.
  bool primaryInOrder = true;
  bool secondaryInOrder = true;
  const ShipRecord* rows = series.rows.get();
  for (std::int32_t row = 1; row < series.count; ++row) {
    primaryInOrder &= !(rows[row].primaryTime < rows[row - 1].primaryTime);
    secondaryInOrder &= !(rows[row].secondaryTime < rows[row - 1].secondaryTime);
  }
  return ShipIndex{TimeIndex(series, &ShipRecord::primaryTime, primaryInOrder),
                   TimeIndex(series, &ShipRecord::secondaryTime, secondaryInOrder)};
}

MatchRow matchEvent(const EventRecord& event, const ShipSeries& series, const ShipIndex& index) {
  MatchCursor fresh;
  return matchEvent(event, series, index, fresh);
}

MatchRow matchEvent(const EventRecord& event, const ShipSeries& series, const ShipIndex& index,
                    MatchCursor& cursor) {
  MatchRow row;
  row.tag = event.tag;
  row.hour = event.hour;
  row.minute = event.minute;
  row.second = event.second;

  const double day = event.eventDay;
  const std::int32_t primary = index.primary.nearestRow(series, day, cursor.primary);
  if (primary >= 0) {
    const ShipRecord& record = series.rows[static_cast<std::size_t>(primary)];
    row.primaryOffset = std::fabs(record.primaryTime - day);
    row.scaledValue = record.scaledValue;
    row.primaryValue = record.primaryValue;
  }
  const std::int32_t secondary = index.secondary.nearestRow(series, day, cursor.secondary);
  if (secondary >= 0) {
    row.secondaryValue = series.rows[static_cast<std::size_t>(secondary)].secondaryValue;
  }
  return row;
}

}  // namespace shipmatch
