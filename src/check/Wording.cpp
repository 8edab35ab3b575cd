/*
 * Turns decimal days, durations, file times and lists of line numbers into the text that messages
 * show, and cuts a value's text off the front of a longer text. Each function works alone on its
 * argument through fmt or the C library, with no shared state and no order of calls.
 */
#include "check/Wording.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace shipmatch::check {

std::string formatDay(double day) { return fmt::format("{:.6f}", day); }

std::string formatDayClock(double day) {
  // Non-finite or very large days keep the plain decimal form, which also keeps the conversion of
  // the whole part to long in range.
  if (!std::isfinite(day) || std::fabs(day) > 1e9) return formatDay(day);
  const double whole = std::floor(day);
  long seconds = std::lround((day - whole) * 86400.0);
  long dayNumber = static_cast<long>(whole);
  // Rounding the fraction can reach a whole day: 201.9999999 gives lround(86399.99) = 86400, which
  // is shown as "202 00:00:00" rather than "201 24:00:00".
  if (seconds == 86400) {
    seconds = 0;
    ++dayNumber;
  }
  return fmt::format("{} {:02}:{:02}:{:02}", dayNumber, seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string formatDuration(double days) {
  const double seconds = days * 86400.0;
  // Below two minutes the unit is whole seconds, below two hours minutes, below two days hours:
  // 0.03125 days is 2700 s, so it reads "45.0 min".
  if (seconds < 120.0) return fmt::format("{:.0f} s", seconds);
  if (seconds < 7200.0) return fmt::format("{:.1f} min", seconds / 60.0);
  if (days < 2.0) return fmt::format("{:.1f} h", days * 24.0);
  return fmt::format("{:.1f} days", days);
}

std::string formatFileTime(const FileTime& time) {
  const std::time_t seconds = static_cast<std::time_t>(time.seconds);
  std::tm parts{};
  // When gmtime_r cannot break the seconds down, the raw seconds and nanoseconds are shown
  // instead.
  if (::gmtime_r(&seconds, &parts) == nullptr) return fmt::format("{}.{:09}", time.seconds, time.nanoseconds);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:09}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                     parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, time.nanoseconds);
}

std::string formatLines(const std::vector<int>& lines, std::size_t count) {
  std::string text = fmt::format("{}", fmt::join(lines, ", "));
  if (count > lines.size()) text += ", ...";
  return text;
}

std::string_view valueTextAt(std::string_view text) {
  // With no stop character, find_first_of gives npos and min keeps the whole text; "12.5, x" gives
  // "12.5".
  return text.substr(0, std::min(text.size(), text.find_first_of(" \t,/")));
}

}  // namespace shipmatch::check
