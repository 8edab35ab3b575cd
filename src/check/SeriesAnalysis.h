// Coverage, gaps and order of the two times of a ship series.
#pragma once

#include <vector>

#include "check/Report.h"
#include "loading/ShipSeries.h"

namespace shipmatch::check {

// One time of every stored row, in ascending order.
std::vector<double> sortedTimes(const ShipSeries& series, double ShipRecord::*time);

// Range, covered intervals, gaps longer than the match window (largest
// first), and rows out of order or repeated. `sorted` is sortedTimes of
// the same time.
TimeCoverage analyseCoverage(const ShipSeries& series, double ShipRecord::*time, const std::vector<double>& sorted);

}  // namespace shipmatch::check
