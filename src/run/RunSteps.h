// The run from mom.inp to the result file, step by step, over any RunFiles:
// how it ends is handed back as a value, for the caller to act on.
#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "diagnostics/Failure.h"
#include "loading/EventTable.h"
#include "loading/RunConfig.h"
#include "loading/ShipSeries.h"
#include "matching/StreamMatcher.h"
#include "run/RunFiles.h"

namespace shipmatch {

// How a run ends: one alternative per outcome.
// Every step done and every file closed: status 0.
struct RunComplete {};
// An input could not be opened: status 0, nothing printed. `open` is that
// open's failure, never shown.
struct RunQuietStop {
  RunFile input = RunFile::Events;
  Failure open;
};
// `failure` ends the run with its diagnostic.
struct RunFailed {
  Failure failure;
};
using RunEnd = std::variant<RunComplete, RunQuietStop, RunFailed>;

// The tables the run loads, kept by the caller: the run itself never frees
// them before it ends. The events are matched while the ship file is read;
// only events crowded closer than the match window need the series kept.
struct RunTables {
  EventTableMemory events;
  std::optional<StreamMatcher> stream;
  // Kept only where the stream cannot serve, or for a listener that asked
  // to read on past a refused event value.
  std::unique_ptr<ShipSeries> series;
};

class RunObserver;

// Each step below tells `listener`, where one is set, what it does
// (run/RunObserver.h); without one the run pays nothing for it.

// mom.inp opened, read and closed. Gives the failure that ends the run.
[[nodiscard]] std::optional<Failure> readConfiguration(RunFiles& files, RunConfig& config,
                                                       RunObserver* listener = nullptr);

// The run from its configuration on: both inputs opened (either failing is
// the quiet stop), loaded, the result file opened, one line per event
// written, every file closed.
[[nodiscard]] RunEnd runFromConfiguration(RunFiles& files, const RunConfig& config, RunTables& tables,
                                          RunObserver* listener = nullptr);

// The whole run.
[[nodiscard]] RunEnd walkRun(RunFiles& files, RunTables& tables, RunObserver* listener = nullptr);

}  // namespace shipmatch
