// Is an existing result file what its inputs give? The lines the run would
// write, built with the run's own matcher and writer, against the file's
// bytes, byte for byte.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "check/Report.h"
#include "loading/EventTable.h"
#include "loading/ShipSeries.h"

namespace shipmatch::check {

struct ResultComparison {
  bool current = false;
  std::optional<ResultDifference> firstDifference;  // none when current
};

// The events as loaded and where each was read: `eventLines[i]` is the line
// of event i in the event file `eventFile` (missing or 0: not known).
struct EventsRead {
  const EventTable& table;
  std::span<const int> eventLines;
  std::string eventFile;
};

// Compares `resultBytes` with the lines the run would write for `events`
// against `series`. At the first differing byte: its line and column, the
// field of the result line it lies in ("line end" for the CR LF; "" past the
// lines the run would write) and the event of that line.
ResultComparison compareResultFile(const EventsRead& events, const ShipSeries& series, std::string_view resultBytes);

}  // namespace shipmatch::check
