#include "driver/RunDriver.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "diagnostics/Condition.h"
#include "diagnostics/DiagnosticText.h"
#include "driver/ConsoleEvents.h"
#include "platform/Process.h"
#include "records/Units.h"
#include "run/RunSteps.h"
#include "run/UnitTableFiles.h"

namespace shipmatch {
namespace {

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
  UnitTableFiles files;
  // Both tables live until the process ends.
  RunTables tables;
  const RunEnd end = walkRun(files, tables);
  if (const RunFailed* failed = std::get_if<RunFailed>(&end)) failRun(failed->failure);
  // Complete, or the quiet stop: every unit is closed, nothing printed.
  platform::exitProcess(0);
} catch (const std::bad_alloc&) {
  failRun(outOfMemory());
}

}  // namespace shipmatch
