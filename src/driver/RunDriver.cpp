#include "driver/RunDriver.h"

#include <array>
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

// Whether the run can start at all. Throwing needs memory too: the C++
// runtime takes a reserve for exceptions before the program starts, and
// where memory was too short for it, not even a std::bad_alloc could be
// thrown later. A run that cannot have 256 KiB, well above that reserve,
// ends at once with message 41. It is asked for in pieces, as the run's
// own small allocations come, and given back at once.
bool memoryToStart() noexcept {
  constexpr std::size_t piece = std::size_t{32} << 10;
  std::array<void*, 8> pieces{};
  bool had = true;
  for (void*& block : pieces) {
    block = std::malloc(piece);
    had = had && block != nullptr;
  }
  for (void* block : pieces) std::free(block);
  return had;
}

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
  if (!memoryToStart()) {
    // Nothing is open yet, and nothing could be thrown.
    const Failure failure = outOfMemory();
    writeLineWithoutMemory(failure);
    platform::exitProcess(failure.condition());
  }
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
