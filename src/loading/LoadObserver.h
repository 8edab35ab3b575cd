// What the loaders tell a listener as they read: for a program that explains
// a run without running it a second time. The run itself sets none; every
// hook has an empty default and is called only where a listener is set (by
// the loaders of loading/TellingLoad.h).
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
// value (a null value and a slash count), `last` its last. They differ when
// a line ran short of values and the read went on into the next; blank lines
// passed over before the first value are in neither.
struct LineSpan {
  std::int64_t first = 0;
  std::int64_t last = 0;
};

// One read of an input file, as the reader made it. Valid only during the
// call it is handed to.
struct ReadTold {
  LineSpan lines;
  const ReadNotes& notes;       // what the read met; empty for a record of plain numbers
  std::string_view lastRecord;  // the line `lines.last`, whole (without its line end)
  std::size_t usedUpTo = 0;     // how much of lastRecord the read used: the rest is skipped
};

// Whether a loader that met a value the run refuses reads on at the next
// record (for a listener that lists every refusal) or stops as the run does.
enum class AfterRefusal { Stop, ReadOn };

class LoadObserver {
 public:
  virtual ~LoadObserver() = default;

  // mom.inp: the run number as read (config.runNumber and config.runCode
  // set), its text and the place of that text (line and column from 1; the
  // first value of the line the read ended in; column 0 when the line is
  // blank); then the record read as the ship data path, whole and uncut, its
  // line, and the configuration it gave (shipDataName(config) is the path
  // the run opens: cut at 100 characters, trailing blanks dropped).
  virtual void runNumberRead(const RunConfig& /*config*/, std::string_view /*text*/, std::int64_t /*line*/,
                             std::int64_t /*column*/, const ReadNotes& /*notes*/) {}
  virtual void shipPathRead(const RunConfig& /*config*/, std::string_view /*record*/, std::int64_t /*line*/) {}

  // An event read into row `row` of the table (eventDay set).
  virtual void eventRead(int /*row*/, const EventRecord& /*event*/, const ReadTold& /*read*/) {}
  // A ship read (the `read`-th good read, from 0, counting those screened
  // out) with its five columns as read (column 5 unscaled: shipRecordOf
  // gives the record the series keeps); `screenedOut` is
  // screenedOutColumns(columns), 0 for a record the series keeps. Records
  // kept are the series in order: the n-th with 0 here is row n of
  // eventMatched.
  virtual void shipRecordRead(int /*read*/, const ShipColumns& /*columns*/, unsigned /*screenedOut*/,
                              const ReadTold& /*read*/) {}

  // A read the run refuses, in mom.inp (the run number) or an input file:
  // the run ends with `failure` (its file's unit and name, line, and column
  // of the value at fault; messages 59 and 64), or the system failed the
  // read (39, 22; column 0, no text). `text` is the value as it stands, up
  // to a blank, tab, comma or slash (valueTextAt). In an input file, ReadOn
  // asks the loader to go on at the next record after a malformed value
  // (never after 39 or 22) and the run to read the ship file too after a
  // refusal in the event file; the run still ends with the first failure.
  // shipmatch never asks.
  virtual AfterRefusal valueRefused(const Failure& /*failure*/, std::string_view /*text*/) {
    return AfterRefusal::Stop;
  }
  // The file (unit `unit`: 1 the event file, 2 the ship file) ended inside a
  // read that had dealt with read.notes.itemsDealtWith items (at least one):
  // the run drops what it read.
  virtual void endedInsideRead(int /*unit*/, const ReadTold& /*read*/) {}
  // The loader of unit `unit` stopped at its capacity (9000 events, 200000
  // ship reads); `nextLine` is the first line after the last read holding
  // anything but blanks and tabs, which the run never reads; none when the
  // file ends first.
  virtual void capacityReached(int /*unit*/, std::optional<std::int64_t> /*nextLine*/) {}
};

}  // namespace shipmatch
