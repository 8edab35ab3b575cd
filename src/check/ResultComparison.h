// Is an existing result file what its inputs give? What the run would write
// (its own matcher and writer, walked over the run directory's view)
// against the file's bytes, byte for byte.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "check/Report.h"

namespace shipmatch::check {

struct ResultComparison {
  bool current = false;
  std::optional<ResultDifference> firstDifference;  // none when current
};

// What the run would write, its lines each ended as the run ends them, and
// where each line's event was read: `eventLines[i]` is the line of the
// event of record i in the event file `eventFile` (missing or 0: not known).
struct LinesWritten {
  std::string_view written;
  std::span<const int> eventLines;
  std::string eventFile;
};

// Compares `resultBytes` with what the run would write. At the first
// differing byte: its line and column, the field of the result line it lies
// in ("line end" for the line's end; "" past the lines the run would write)
// and the event of that line.
ResultComparison compareResultFile(const LinesWritten& lines, std::string_view resultBytes);

}  // namespace shipmatch::check
