#include "check/SeriesAnalysis.h"

#include <algorithm>
#include <vector>

#include "loading/ShipSeries.h"
#include "matching/MatchRow.h"
#include "platform/Memory.h"

namespace shipmatch::check {

const std::size_t SeriesTimes::capacity = static_cast<std::size_t>(shipReadLimit);

SeriesTimes::~SeriesTimes() { platform::unmapTable(table_, 2 * capacity * sizeof(double)); }

bool SeriesTimes::add(double primary, double secondary) noexcept {
  if (table_ == nullptr) table_ = static_cast<double*>(platform::mapTable(2 * capacity * sizeof(double)));
  if (table_ == nullptr || count_ == capacity) return false;
  table_[count_] = primary;
  table_[capacity + count_] = secondary;
  ++count_;
  return true;
}

void sortNearlyOrdered(std::span<double> times) {
  std::vector<double> setAside;
  std::size_t kept = 0;  // times[0, kept) never decrease
  for (const double time : times) {
    // A time below the last kept one steps back: set aside, unless the last
    // kept one stepped out alone (a swapped pair, a stamp far ahead), which
    // then goes aside in its stead.
    if (kept == 0 || !(time < times[kept - 1])) {
      times[kept++] = time;
    } else if (kept == 1 || !(time < times[kept - 2])) {
      setAside.push_back(times[kept - 1]);
      times[kept - 1] = time;
    } else {
      setAside.push_back(time);
    }
  }
  if (setAside.empty()) return;
  std::sort(setAside.begin(), setAside.end());
  // Merged from the largest down into the room the set-aside times left.
  std::size_t out = times.size();
  std::size_t fromKept = kept;
  std::size_t fromAside = setAside.size();
  while (fromAside > 0) {
    if (fromKept > 0 && times[fromKept - 1] > setAside[fromAside - 1]) {
      times[--out] = times[--fromKept];
    } else {
      times[--out] = setAside[--fromAside];
    }
  }
}

TimeCoverage analyseCoverage(std::span<double> times) {
  TimeCoverage coverage;
  for (std::size_t row = 1; row < times.size(); ++row) {
    if (times[row] < times[row - 1]) {
      ++coverage.outOfOrder;
      if (!coverage.firstOutOfOrderRow) coverage.firstOutOfOrderRow = static_cast<int>(row) + 1;
    }
  }
  sortNearlyOrdered(times);
  const std::span<const double> sorted = times;
  if (sorted.empty()) return coverage;

  coverage.range = TimeSpan{sorted.front(), sorted.back()};
  TimeSpan interval{sorted.front(), sorted.front()};
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i] == sorted[i - 1]) {
      ++coverage.repeated;
    } else if (sorted[i] - sorted[i - 1] > matchWindow) {
      coverage.gaps.push_back(Gap{sorted[i - 1], sorted[i]});
      coverage.intervals.push_back(interval);
      interval.from = sorted[i];
    }
    interval.to = sorted[i];
  }
  coverage.intervals.push_back(interval);
  // Collected in time order; a stable sort keeps that order among equals.
  std::stable_sort(coverage.gaps.begin(), coverage.gaps.end(),
                   [](const Gap& a, const Gap& b) { return a.length() > b.length(); });
  return coverage;
}

}  // namespace shipmatch::check
