// One event's match: the values and offset written as one result line.
#pragma once

#include <cstdint>

namespace shipmatch {

inline constexpr double matchWindow = static_cast<double>(0.04167f);     // 0.041669998317956924
inline constexpr double missingMarker = static_cast<double>(-99.9999f);  // -99.9999008178711

struct MatchRow {
  std::int32_t tag = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  double scaledValue = missingMarker;
  double secondaryValue = missingMarker;
  double primaryValue = missingMarker;
  double primaryOffset = matchWindow;
};

}  // namespace shipmatch
