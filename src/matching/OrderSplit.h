// The rows of a series split, for one of its times, into those that keep the
// time order and those that break it.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "loading/ShipSeries.h"

namespace shipmatch {

// Consecutive rows [first, end) of the series.
struct RowRange {
  std::int32_t first;
  std::int32_t end;
};

// Takes the rows one by one in series order and keeps each that does not step
// back from the last one kept, so that the kept rows never decrease in time.
// A row that steps back is set aside, unless the last kept row stepped out
// alone (a swapped pair, a stamp far ahead of its place): that one is set
// aside instead, which keeps the rows around it in order. Ship data is in
// time order but for a few such rows, so what is set aside stays small; a
// series out of order throughout still splits, only with much set aside.
class OrderSplit {
 public:
  OrderSplit(const ShipRecord* rows, double ShipRecord::*time) : rows_(rows), time_(time) {}

  // The time of the last row kept; -infinity before the first.
  double lastKeptTime() const { return lastKeptTime_; }

  // Keeps rows [first, end), the ones after those given so far, whose times
  // never decrease from lastKeptTime() on.
  void keepStretch(std::int32_t first, std::int32_t end) {
    if (first == end) return;
    appendKept(first);
    kept_.back().end = end;
    beforeLastKeptTime_ = end - first >= 2 ? rows_[end - 2].*time_ : lastKeptTime_;
    lastKeptTime_ = rows_[end - 1].*time_;
  }

  // `row` is the one after those given so far.
  void add(std::int32_t row) {
    const double time = rows_[row].*time_;
    if (!(time < lastKeptTime_)) {
      keep(row, time);
    } else if (!(time < beforeLastKeptTime_)) {
      // In place of the last kept row, which stays before this one as before it.
      setAside(kept_.back().end - 1);
      if (--kept_.back().end == kept_.back().first) kept_.pop_back();
      appendKept(row);
      lastKeptTime_ = time;
    } else {
      setAside(row);
    }
  }

  // The kept rows as ranges of consecutive rows, in series order.
  std::vector<RowRange>& kept() { return kept_; }
  // The rows set aside, in no particular order.
  std::vector<std::int32_t>& setAsideRows() { return setAside_; }

 private:
  void appendKept(std::int32_t row) {
    if (!kept_.empty() && kept_.back().end == row) {
      ++kept_.back().end;
    } else {
      kept_.push_back({row, row + 1});
    }
  }

  void keep(std::int32_t row, double time) {
    appendKept(row);
    beforeLastKeptTime_ = lastKeptTime_;
    lastKeptTime_ = time;
  }

  void setAside(std::int32_t row) { setAside_.push_back(row); }

  const ShipRecord* rows_;
  double ShipRecord::*time_;
  std::vector<RowRange> kept_;
  std::vector<std::int32_t> setAside_;
  // The times of the last two rows kept; -infinity for none.
  double lastKeptTime_ = -std::numeric_limits<double>::infinity();
  double beforeLastKeptTime_ = -std::numeric_limits<double>::infinity();
};

}  // namespace shipmatch
