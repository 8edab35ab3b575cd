// Every kind of finding, with its one severity and what to do about it: the
// rule behind the checker's exit status, kept in one table.
//
//   note     (exit 0): the run writes a fresh result from usable data; what
//                      is noted is part of such data (rejected rows, gaps,
//                      events unmatched in gaps or beyond the series).
//   warning  (exit 1): a fresh result, but some of it is likely not what was
//                      meant (decimal commas, logical words, values left
//                      unchanged, a line that ran short into the next, a cut
//                      value or path, capacity cuts, events beyond the series
//                      outnumbering those matched, a result file that
//                      differs from its inputs).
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

struct KindEntry {
  FindingKind kind;
  std::string_view name;  // stable, kebab-case: "gap-longer-than-window"
  Severity severity;      // Error: no usable result
  std::string_view whatToDo;
};

// The table, in the order of the enumeration, which is the names' order.
std::span<const KindEntry> findingKinds();

const KindEntry& kindEntry(FindingKind kind);
std::string_view kindName(FindingKind kind);

// The entry named `name`; none for a name the table does not know (a
// report read back).
std::optional<KindEntry> findingKindNamed(std::string_view name);

Severity severityOf(FindingKind kind);

// A finding of `kind`, with its severity and what to do from the table.
Finding makeFinding(FindingKind kind, std::optional<Place> place, std::string message, std::string runWould);

}  // namespace shipmatch::check
