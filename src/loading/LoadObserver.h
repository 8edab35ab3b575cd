// What the loaders tell a listener as they read: for a program that explains
// a run without running it. The run itself sets none; every hook has an empty
// default and is called only where a listener is set.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "diagnostics/Failure.h"
#include "loading/EventTable.h"
#include "loading/RunConfig.h"
#include "loading/ShipSeries.h"
#include "values/FreeFormReader.h"

namespace shipmatch {

// The lines one read took its values from (from 1): `first` holds its first
// value, `last` its last. They differ when a line ran short of values and
// the read went on into the next.
struct LineSpan {
  std::int64_t first = 0;
  std::int64_t last = 0;
};

// One read of an input file, as the reader made it.
struct ReadTold {
  LineSpan lines;
  const ReadNotes& notes;       // what the read met
  std::string_view lastRecord;  // the line `lines.last`, whole
  std::size_t usedUpTo = 0;     // how much of lastRecord the read used: the rest is skipped
};

// Whether a loader that met a value the run refuses reads on at the next
// record (for a listener that lists every refusal) or stops as the run does.
enum class AfterRefusal { Stop, ReadOn };

class LoadObserver {
 public:
  virtual ~LoadObserver() = default;

  // mom.inp: the run number, its text and the place of that text; then the
  // record read as the ship data path, whole, and the configuration it gave.
  virtual void runNumberRead(const RunConfig& /*config*/, std::string_view /*text*/, std::int64_t /*line*/,
                             std::int64_t /*column*/, const ReadNotes& /*notes*/) {}
  virtual void shipPathRead(const RunConfig& /*config*/, std::string_view /*record*/, std::int64_t /*line*/) {}

  // An event read into row `row` of the table.
  virtual void eventRead(int /*row*/, const EventRecord& /*event*/, const ReadTold& /*read*/) {}
  // A ship read (the `read`-th, from 0) with its five columns; `screenedOut`
  // the columns above the missing-value threshold (bit 0 column 3, bit 1
  // column 4, bit 2 column 5), 0 for a record the series keeps.
  virtual void shipRecordRead(int /*read*/, const ShipColumns& /*columns*/, unsigned /*screenedOut*/,
                              const ReadTold& /*read*/) {}

  // A value the run refuses: the run would end with `failure` (its file,
  // line and column). `text` is the value as it stands. ReadOn asks the
  // loader to go on at the next record; the run never does.
  virtual AfterRefusal valueRefused(const Failure& /*failure*/, std::string_view /*text*/) {
    return AfterRefusal::Stop;
  }
  // The file (unit `unit`) ended inside a read: the run drops what it read.
  virtual void endedInsideRead(int /*unit*/, const ReadTold& /*read*/) {}
  // The loader of unit `unit` stopped at its capacity; `nextLine` is the first
  // line holding anything it never reads, if any.
  virtual void capacityReached(int /*unit*/, std::optional<std::int64_t> /*nextLine*/) {}
};

}  // namespace shipmatch
