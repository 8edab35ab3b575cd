#include "driver/RunDriver.h"

#include "diagnostics/DiagnosticText.h"
#include "driver/ConsoleEvents.h"
#include "platform/Process.h"
#include "records/Units.h"
#include "run/RunSteps.h"
#include "run/UnitTableFiles.h"

namespace shipmatch {
namespace {

// The fatal diagnostic: the system error line where there is one, the
// message line and the traceback; then every unit is closed and the process
// ends with the condition value as its status.
[[noreturn]] void failRun(const Failure& failure) {
  platform::writeStandardError(composeFailureLines(failure) + composeTraceback());
  // Records were never held back: closing is all that is left to do.
  closeAllUnitsQuietly();
  platform::exitProcess(failure.condition());
}

}  // namespace

void runShipmatch() {
  installConsoleEvents();
  UnitTableFiles files;
  // Both tables live until the process ends.
  RunTables tables;
  const RunEnd end = walkRun(files, tables);
  if (end.kind == RunEnd::Kind::Fatal) failRun(*end.failure);
  // Complete, or the quiet stop: every unit is closed, nothing printed.
  platform::exitProcess(0);
}

}  // namespace shipmatch
