#include "check/SeriesAnalysis.h"

#include <algorithm>

#include "matching/MatchRow.h"

namespace shipmatch::check {

std::vector<double> sortedTimes(const ShipSeries& series, double ShipRecord::*time) {
  std::vector<double> times(static_cast<std::size_t>(series.count));
  bool ascending = true;
  for (std::size_t row = 0; row < times.size(); ++row) {
    times[row] = series.rows[row].*time;
    ascending = ascending && (row == 0 || !(times[row] < times[row - 1]));
  }
  if (!ascending) std::sort(times.begin(), times.end());
  return times;
}

TimeCoverage analyseCoverage(const ShipSeries& series, double ShipRecord::*time, const std::vector<double>& sorted) {
  TimeCoverage coverage;
  for (int row = 1; row < series.count; ++row) {
    if (series.rows[static_cast<std::size_t>(row)].*time < series.rows[static_cast<std::size_t>(row - 1)].*time) {
      ++coverage.outOfOrder;
      if (!coverage.firstOutOfOrderRow) coverage.firstOutOfOrderRow = row + 1;
    }
  }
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
