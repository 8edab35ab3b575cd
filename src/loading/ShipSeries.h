// The ship record series: up to 200000 reads of five reals, screened.
#pragma once

#include <memory>

namespace shipmatch {

struct TextRecordFile;

struct ShipRecord {
  double primaryTime;     // column 1
  double secondaryTime;   // column 2
  double secondaryValue;  // column 3
  double primaryValue;    // column 4
  double scaledValue;     // column 5 times the scale factor
};

inline constexpr int shipReadLimit = 200000;
inline constexpr double missingValueThreshold = 998.0;
inline constexpr double scaleFactor = static_cast<double>(0.5148f);  // 0.5148000121116638

struct ShipSeries {
  // Allocated once for the whole capacity; pages are touched only as rows are stored.
  std::unique_ptr<ShipRecord[]> rows = std::make_unique_for_overwrite<ShipRecord[]>(shipReadLimit);
  int count = 0;
};

// Reads five-real records from `file` until its end or the read limit,
// rejecting those whose column 3, 4 or 5 exceeds the threshold.
void loadShipSeries(TextRecordFile& file, ShipSeries& series);

}  // namespace shipmatch
