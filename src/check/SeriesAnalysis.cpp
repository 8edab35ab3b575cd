#include "check/SeriesAnalysis.h"

#include <algorithm>

#include "matching/MatchRow.h"

namespace shipmatch::check {

std::vector<double> sortedTimes(std::span<const double> times) {
  std::vector<double> kept;
  std::vector<double> setAside;
  kept.reserve(times.size());
  for (const double time : times) {
    // A time below the last kept one steps back: set aside, unless the last
    // kept one stepped out alone (a swapped pair, a stamp far ahead), which
    // then goes aside in its stead.
    if (kept.empty() || !(time < kept.back())) {
      kept.push_back(time);
    } else if (kept.size() == 1 || !(time < kept[kept.size() - 2])) {
      setAside.push_back(kept.back());
      kept.back() = time;
    } else {
      setAside.push_back(time);
    }
  }
  if (setAside.empty()) return kept;
  std::sort(setAside.begin(), setAside.end());
  std::vector<double> sorted(kept.size() + setAside.size());
  std::merge(kept.begin(), kept.end(), setAside.begin(), setAside.end(), sorted.begin());
  return sorted;
}

TimeCoverage analyseCoverage(std::span<const double> times, std::span<const double> sorted) {
  TimeCoverage coverage;
  for (std::size_t row = 1; row < times.size(); ++row) {
    if (times[row] < times[row - 1]) {
      ++coverage.outOfOrder;
      if (!coverage.firstOutOfOrderRow) coverage.firstOutOfOrderRow = static_cast<int>(row) + 1;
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
