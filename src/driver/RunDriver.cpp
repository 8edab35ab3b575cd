#include "driver/RunDriver.h"

#include <memory>
#include <optional>
#include <string>

#include "diagnostics/Condition.h"
#include "diagnostics/DiagnosticText.h"
#include "driver/ConsoleEvents.h"
#include "loading/EventTable.h"
#include "loading/RunConfig.h"
#include "loading/ShipSeries.h"
#include "matching/Matcher.h"
#include "matching/ResultWriter.h"
#include "matching/StreamMatcher.h"
#include "platform/Process.h"
#include "records/Units.h"

namespace shipmatch {
namespace {

constexpr int configUnit = 1;
constexpr int eventUnit = 1;
constexpr int shipUnit = 2;
constexpr int resultUnit = 3;

// The fatal diagnostic: the system error line where there is one, the
// message line and the traceback; then every unit is closed and the process
// ends with the condition value as its status.
[[noreturn]] void failRun(const Failure& failure) {
  platform::writeStandardError(composeFailureLines(failure) + composeTraceback());
  // Records were never held back: closing is all that is left to do.
  closeAllUnitsQuietly();
  platform::exitProcess(failure.condition());
}

void require(const std::optional<Failure>& failure) {
  if (failure) failRun(*failure);
}

// The plain stop: every unit closed, nothing printed, status 0.
[[noreturn]] void stopRun() {
  require(closeAllUnits());
  platform::exitProcess(0);
}

Failure outOfMemory() {
  Failure failure;
  failure.message = message::outOfMemory;
  return failure;
}

// Writes the result file, one line for each of `count` events in order,
// and ends the run.
template <typename RowOf>
[[noreturn]] void writeResult(const RunConfig& config, int count, RowOf rowOf) {
  require(openUnit(resultUnit, resultFileName(config)));
  RecordFile& result = unitFile(resultUnit);
  for (std::size_t row = 0; row < static_cast<std::size_t>(count); ++row) require(writeMatchRow(result, rowOf(row)));
  require(closeUnit(resultUnit));
  stopRun();
}

RunConfig readConfiguration() {
  RunConfig config;
  require(openUnit(configUnit, runConfigName));
  require(readRunConfig(unitFile(configUnit), config));
  require(closeUnit(configUnit));
  return config;
}

}  // namespace

void runShipmatch() {
  installConsoleEvents();
  const RunConfig config = readConfiguration();

  // Either input failing to open is the quiet stop.
  if (openUnit(eventUnit, eventFileName(config))) stopRun();
  if (openUnit(shipUnit, shipDataName(config))) stopRun();

  // The tables live until the process ends.
  const EventTableMemory events = allocateEventTable();
  if (!events) failRun(outOfMemory());
  require(loadEventTable(unitFile(eventUnit), *events));
  require(closeUnit(eventUnit));
  std::optional<StreamMatcher> matcher = StreamMatcher::forEvents(*events);
  if (!matcher) failRun(outOfMemory());
  if (matcher->streams()) {
    require(readShipRecords(unitFile(shipUnit), [&matcher](const ShipRecord& record) { matcher->offer(record); }));
    matcher->flush();
    require(closeUnit(shipUnit));
    writeResult(config, events->count, [&](std::size_t row) { return matcher->matchRow(events->rows[row], row); });
  }

  // Events crowded closer than the window: the series is kept and indexed.
  const auto series = std::make_unique<ShipSeries>();
  require(loadShipSeries(unitFile(shipUnit), *series));
  require(closeUnit(shipUnit));
  const ShipIndex index = events->count > 0 ? buildShipIndex(*series) : ShipIndex{};
  MatchCursor cursor;
  writeResult(config, events->count,
              [&](std::size_t row) { return matchEvent(events->rows[row], *series, index, cursor); });
}

}  // namespace shipmatch
