// Coverage, gaps and order of the two times of a ship series.
#pragma once

#include <span>
#include <vector>

#include "check/Report.h"

namespace shipmatch::check {

// `times` (one time of the kept records, in series order) ascending. Ship
// data is in time order but for a few rows: those are set aside, sorted
// alone and merged back, so that a series in order costs one pass.
std::vector<double> sortedTimes(std::span<const double> times);

// Range, covered intervals, gaps longer than the match window (largest
// first), and rows out of order or repeated. `sorted` is sortedTimes of
// the same times.
TimeCoverage analyseCoverage(std::span<const double> times, std::span<const double> sorted);

}  // namespace shipmatch::check
