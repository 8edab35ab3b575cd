// Coverage, gaps and order of the two times of a ship series.
#pragma once

#include <cstddef>
#include <span>

#include "check/Report.h"

namespace shipmatch::check {

// The times of the records a series keeps, in series order, by primary and
// by secondary time: room for the run's whole capacity, mapped once and
// touched only as times are added (in huge pages where the system has them).
class SeriesTimes {
 public:
  SeriesTimes() = default;
  ~SeriesTimes();
  SeriesTimes(const SeriesTimes&) = delete;
  SeriesTimes& operator=(const SeriesTimes&) = delete;

  // False when the memory cannot be had: the time is not kept.
  bool add(double primary, double secondary) noexcept;
  std::size_t size() const { return count_; }
  std::span<double> primary() { return {table_, count_}; }
  std::span<double> secondary() { return {table_ == nullptr ? nullptr : table_ + capacity, count_}; }

 private:
  static const std::size_t capacity;
  double* table_ = nullptr;
  std::size_t count_ = 0;
};

// Sorts `times` ascending in place. Ship data is in time order but for a
// few rows: those are set aside, sorted alone and merged back, so that a
// series in order costs one pass.
void sortNearlyOrdered(std::span<double> times);

// Rows out of order and repeated, range, covered intervals and gaps longer
// than the match window (largest first) of `times`, one time of the kept
// records in series order; leaves `times` sorted.
TimeCoverage analyseCoverage(std::span<double> times);

}  // namespace shipmatch::check
