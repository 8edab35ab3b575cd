// What one part of a time index finds for a day.
#pragma once

#include <cstdint>
#include <limits>

namespace shipmatch {

// The smallest rounded distance |time - day| below the match window among
// some rows, and the first of those rows in series order at that distance;
// an infinite distance and row -1 when none is inside the window.
struct NearestRecord {
  double distance = std::numeric_limits<double>::infinity();
  std::int32_t row = -1;
};

// What an event matched by each of its times.
struct NearestRecords {
  NearestRecord primary;
  NearestRecord secondary;
};

// The find over the rows of both parts (which share no row): the nearer, and
// on equal distances the row that comes first in the series.
inline NearestRecord nearerOf(NearestRecord a, NearestRecord b) {
  if (b.distance < a.distance || (b.distance == a.distance && b.row < a.row)) return b;
  return a;
}

}  // namespace shipmatch
