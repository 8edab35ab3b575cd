// Every kind of finding, with its one severity and what to do about it: the
// rule behind the checker's exit status, kept in one table.
//
//   note     (exit 0): the run writes a fresh result from usable data; what
//                      is noted is part of such data (rejected rows, gaps,
//                      events unmatched in gaps or beyond the series).
//   warning  (exit 1): a fresh result, but some of it is likely not what was
//                      meant (decimal commas, logical words, values left
//                      unchanged, a cut value or path, capacity cuts, a
//                      result file that differs from its inputs).
//   error    (exit 2): no usable fresh result: the run fails, stops
//                      quietly, writes no line (an older result file
//                      stays), overwrites one of its own inputs, or gives
//                      every event the missing marker.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "check/Report.h"

namespace shipmatch::check {

struct FindingKind {
  std::string_view kind;
  Severity severity;  // Error: no usable result
  std::string_view whatToDo;
};

// The table, in alphabetical order of kind.
std::span<const FindingKind> findingKinds();

// The entry of `kind`; none for a kind the table does not know.
std::optional<FindingKind> findingKindNamed(std::string_view kind);

// The severity of `kind`: the table's, or a warning for a kind it lacks.
Severity severityOf(std::string_view kind);

// A finding of `kind`, with its severity and what to do from the table.
Finding makeFinding(std::string kind, std::optional<Place> place, std::string message, std::string runWould);

}  // namespace shipmatch::check
