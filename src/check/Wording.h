// How days, durations and file times are written in messages and renderings.
#pragma once

#include <string>

#include "check/Report.h"

namespace shipmatch::check {

// A decimal day with six decimals (under a tenth of a second): "201.250000".
std::string formatDay(double day);

// A decimal day as day number and clock: "201 06:00:00".
std::string formatDayClock(double day);

// A length in days in the unit that reads best: "45 s", "2.8 h", "3.5 days".
std::string formatDuration(double days);

// UTC, ISO 8601 with nanoseconds: "2026-12-14T22:58:19.123456789Z".
std::string formatFileTime(const FileTime& time);

}  // namespace shipmatch::check
