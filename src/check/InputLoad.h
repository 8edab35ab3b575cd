// The two input tables as the run would load them, with what the reading
// itself found on the way.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check/Report.h"
#include "check/RunDirectoryView.h"
#include "diagnostics/Failure.h"
#include "loading/EventTable.h"
#include "loading/ShipSeries.h"

namespace shipmatch::check {

struct LoadedInputs {
  std::unique_ptr<EventTable> events = std::make_unique<EventTable>();
  std::vector<int> eventLines;  // line of each event's first value
  bool eventCapacityReached = false;
  std::optional<int> firstEventLineNotRead;

  ShipSeries series;
  int shipReads = 0;
  int shipRejected = 0;
  std::array<int, 3> rejectedByColumn{};
  std::vector<int> firstRejectedLines;  // at most rejectedLinesShown
  bool shipLimitReached = false;
  std::optional<int> firstShipLineNotRead;

  std::vector<Finding> findings;  // from the reading itself, in file order
  int refusedKept = 0;     // refused values among `findings`
  int refusedNotKept = 0;  // refused values past those, counted only
  std::optional<Failure> failure;  // the first value the run would refuse: it ends the run
};

// Loads both inputs as the run would, through its own readers, from the
// files the run opened in `view`: only regular files are read; any other
// state reads as an empty file. Unlike the run,
// the reading goes on after a refused value, in the event file and then in
// the ship file, so that one check shows every value to mend; `failure` is
// the first, the one that ends the run.
LoadedInputs loadInputs(const RunDirectoryView& view, const FileFacts& eventFile, const FileFacts& shipFile);

}  // namespace shipmatch::check
