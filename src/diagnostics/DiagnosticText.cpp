#include "diagnostics/DiagnosticText.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/Process.h"

namespace shipmatch {

namespace {

constexpr int tracebackRowLimit = 20;
constexpr char systemErrorLabel[] = "forrtl";

// The message text with "%d" replaced by the unit and "%s" by the name.
std::string fillTemplate(std::string_view text, int unit, std::string_view name) {
  std::string filled;
  filled.reserve(text.size() + name.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's')) {
      if (text[i + 1] == 'd') {
        filled += std::to_string(unit);
      } else {
        filled += name;
      }
      ++i;
    } else {
      filled += text[i];
    }
  }
  return filled;
}

}  // namespace

std::string composeDiagnosticLine(ConditionValue condition, int unit, std::string_view name) {
  std::string line(severityLabel(severityOf(condition)));
  line += " (";
  line += std::to_string(messageNumberOf(condition));
  line += "): ";
  line += fillTemplate(messageTemplate(messageNumberOf(condition)), unit, name);
  return line;
}

std::string composeSystemErrorLine(int osError) {
  std::string line = systemErrorLabel;
  line += ": ";
  if (const auto description = platform::describeError(osError)) {
    line += *description;
  } else {
    // Without a line end, as the fallback text always was.
    line += "FormatMessage failed for sysmem message number " + std::to_string(osError);
  }
  return line;
}

std::string composeTraceback() {
  const std::vector<platform::CallFrame> frames = platform::walkCallFrames(tracebackRowLimit);
  if (frames.empty()) {
    return {};
  }
  char row[512];
  std::snprintf(row, sizeof row, "%-19.19s%-10.10s%-19.19s%-12.12s%-19.19s\n", "Image", "PC", "Routine", "Line",
                "Source");
  std::string traceback(row);
  for (const platform::CallFrame& frame : frames) {
    const unsigned long lowBits = static_cast<unsigned long>(frame.address & 0xFFFFFFFFu);
    std::snprintf(row, sizeof row, "%-17.17s  %8.8lX  %-17.17s  %10.10s  %s\n", frame.image.c_str(), lowBits,
                  frame.routine.c_str(), "Unknown", "Unknown");
    traceback += row;
  }
  return traceback;
}

std::string composeFailureLines(const Failure& failure) {
  std::string text;
  if (failure.osError != 0) text += composeSystemErrorLine(failure.osError);
  text += composeDiagnosticLine(failure.condition(), failure.unit, failure.name);
  return text;
}

}  // namespace shipmatch
