// How days, durations and file times are written in messages and renderings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// Line numbers as "3, 7, 12", and ", ..." after them when they stand for
// more (`count` lines in all).
std::string formatLines(const std::vector<int>& lines, std::size_t count);
inline std::string formatLines(const std::vector<int>& lines) { return formatLines(lines, lines.size()); }

// The value that starts `text`, as a message shows it: up to the blank, tab,
// comma or slash that ends it.
std::string_view valueTextAt(std::string_view text);

}  // namespace shipmatch::check
