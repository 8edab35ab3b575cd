#include "driver/RunDriver.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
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
#include "platform/Process.h"
#include "records/Units.h"

namespace shipmatch {
namespace {

constexpr int configUnit = 1;
constexpr int eventUnit = 1;
constexpr int shipUnit = 2;
constexpr int resultUnit = 3;

// Whether `bytes` of memory can be had at this moment. Throwing needs memory
// as well: the C++ runtime keeps a reserve for exceptions, taken when the
// program starts, and a program started with almost no memory lacks it.
bool memoryToSpare(std::size_t bytes) noexcept {
  void* block = std::malloc(bytes);
  std::free(block);
  return block != nullptr;
}

// What a diagnostic takes to compose, traceback included, with room to spare.
constexpr std::size_t diagnosticMemory = std::size_t{64} << 10;
// What a run needs at the least before it starts: more than the runtime's
// reserve for exceptions, so that a run that gets going has that reserve.
constexpr std::size_t startingMemory = std::size_t{256} << 10;

// The diagnostic when memory is too short to compose it as usual: its line
// alone, put together on the stack.
void writeLineWithoutMemory(const Failure& failure) noexcept {
  char line[1024];
  const std::size_t size = composeDiagnosticLine(line, failure.condition(), failure.unit, failure.name);
  platform::writeStandardError({line, size});
}

// The fatal diagnostic: the system error line where there is one, the
// message line and the traceback; then every unit is closed and the process
// ends with the condition value as its status. When memory has run out, the
// traceback, and then the system error line, are left out.
[[noreturn]] void failRun(const Failure& failure) noexcept {
  if (!memoryToSpare(diagnosticMemory)) {
    writeLineWithoutMemory(failure);
  } else {
    try {
      std::string text = composeFailureLines(failure);
      try {
        text += composeTraceback();
      } catch (const std::bad_alloc&) {
      }
      platform::writeStandardError(text);
    } catch (const std::bad_alloc&) {
      writeLineWithoutMemory(failure);
    }
  }
  // Records were never held back: closing is all that is left to do.
  closeAllUnitsQuietly();
  platform::exitProcess(failure.condition());
}

Failure outOfMemory() {
  Failure failure;
  failure.message = message::outOfMemory;
  return failure;
}

void require(const std::optional<Failure>& failure) {
  if (failure) failRun(*failure);
}

// The plain stop: every unit closed, nothing printed, status 0.
[[noreturn]] void stopRun() {
  require(closeAllUnits());
  platform::exitProcess(0);
}

RunConfig readConfiguration() {
  RunConfig config;
  require(openUnit(configUnit, runConfigName));
  require(readRunConfig(unitFile(configUnit), config));
  require(closeUnit(configUnit));
  return config;
}

}  // namespace

// Memory that cannot be had anywhere in the run (the tables, the index, a
// name) ends it with message 41; by the time the handler runs, what the run
// held has been given back.
void runShipmatch() try {
  if (!memoryToSpare(startingMemory)) failRun(outOfMemory());
  installConsoleEvents();
  const RunConfig config = readConfiguration();

  // Either input failing to open is the quiet stop.
  if (openUnit(eventUnit, eventFileName(config))) stopRun();
  if (openUnit(shipUnit, shipDataName(config))) stopRun();

  // Both tables live until the process ends.
  const auto events = std::make_unique<EventTable>();
  require(loadEventTable(unitFile(eventUnit), *events));
  require(closeUnit(eventUnit));
  const auto series = std::make_unique<ShipSeries>();
  require(loadShipSeries(unitFile(shipUnit), *series));
  require(closeUnit(shipUnit));

  require(openUnit(resultUnit, resultFileName(config)));
  if (events->count > 0) {
    const ShipIndex index = buildShipIndex(*series);
    MatchCursor cursor;
    RecordFile& result = unitFile(resultUnit);
    for (int row = 0; row < events->count; ++row) {
      require(writeMatchRow(result, matchEvent(events->rows[static_cast<std::size_t>(row)], *series, index, cursor)));
    }
  }
  require(closeUnit(resultUnit));
  stopRun();
} catch (const std::bad_alloc&) {
  failRun(outOfMemory());
}

}  // namespace shipmatch
