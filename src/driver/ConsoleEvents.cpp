/*
 * Composes the console event diagnostic lines when the handler is installed, then registers a
 * handler. On an event, the handler writes the matching prepared line, closes every unit and exits
 * with that event's status. installConsoleEvents must fill the table before any event comes,
 * because the handler only reads it.
 */
#include "driver/ConsoleEvents.h"

#include <cstddef>
#include <string>

#include "diagnostics/Condition.h"
#include "diagnostics/DiagnosticText.h"
#include "platform/Process.h"
#include "records/Units.h"

namespace shipmatch {
namespace {

// The handler runs in signal context, so its lines are composed up front,
// already as the bytes the standard error stream would write.
struct ConsoleEventLine {
  // A line longer than 96 bytes is cut at the end.
  char bytes[96];
  std::size_t size;
};
// Indexed by exit status: 0 for control-C, 1 for control-BREAK, 2 for window-CLOSE, matching
// exitStatusOf.
ConsoleEventLine consoleEventLines[3];

ConsoleEventLine composeEventLine(std::string_view eventName) {
  const std::string line = composeDiagnosticLine(conditionValue(Severity::Error, message::consoleEvent), 0, eventName);
  ConsoleEventLine out{};
  for (const char c : line) {
    // Each LF gets a CR before it, as the stream would write it. The template already ends CR LF,
    // so its end becomes CR CR LF.
    if (c == '\n' && out.size < sizeof out.bytes) out.bytes[out.size++] = '\r';
    if (out.size < sizeof out.bytes) out.bytes[out.size++] = c;
  }
  return out;
}

int exitStatusOf(platform::ConsoleEvent event) noexcept {
  switch (event) {
    case platform::ConsoleEvent::Interrupt: return 0;
    case platform::ConsoleEvent::Break: return 1;
    case platform::ConsoleEvent::Close: return 2;
  }
  return 0;
}

void onConsoleEvent(platform::ConsoleEvent event) noexcept {
  const int status = exitStatusOf(event);
  // The status, always 0 to 2, doubles as the index of the prepared line.
  const ConsoleEventLine& line = consoleEventLines[status];
  platform::writeStandardErrorRaw(line.bytes, line.size);
  closeAllUnitsInSignal();
  platform::exitImmediately(status);
}

}  // namespace

void installConsoleEvents() {
  // The order of these lines must match the statuses of exitStatusOf.
  consoleEventLines[0] = composeEventLine("control-C");
  consoleEventLines[1] = composeEventLine("control-BREAK");
  consoleEventLines[2] = composeEventLine("window-CLOSE");
  platform::installConsoleEventHandler(onConsoleEvent);
}

}  // namespace shipmatch
