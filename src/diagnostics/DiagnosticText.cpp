/*
 * Builds the text of a fatal diagnostic: the message line from a condition value, the system error
 * line from an OS error code, and a traceback of call frames. The message line is always composed
 * by the span overload. The string overload only sizes a buffer for it and trims it, so the usual
 * path and the path that allocates nothing give the same bytes. composeFailureLines puts the
 * system error line first, where there is one, then the message line. The caller appends the
 * traceback after that.
 */
#include "diagnostics/DiagnosticText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/Process.h"

namespace shipmatch {

namespace {

// The most call frames asked of the platform walker; the header row comes on top of them.
constexpr int tracebackRowLimit = 20;
constexpr char systemErrorLabel[] = "forrtl";

}  // namespace

std::string composeDiagnosticLine(ConditionValue condition, int unit, std::string_view name) {
  // Room for the widest filling: two numbers of up to 11 characters, the
  // name, and the fixed text around them.
  std::string line(severityLabel(severityOf(condition)).size() + messageTemplate(messageNumberOf(condition)).size() +
                       name.size() + 32,
                   '\0');
  // The buffer is sized above any filling, and resize drops its unused tail. For example, a severe
  // condition 29 with unit 10 and name "a.dat" gives "forrtl: severe (29): file not found, unit
  // 10, file a.dat\r\n".
  line.resize(composeDiagnosticLine(line, condition, unit, name));
  return line;
}

std::size_t composeDiagnosticLine(std::span<char> out, ConditionValue condition, int unit,
                                  std::string_view name) noexcept {
  std::size_t used = 0;
  const auto append = [&](std::string_view piece) {
    // Each piece is cut to the room left. Once out is full, later pieces add nothing, and used
    // never passes out.size().
    const std::size_t taken = std::min(piece.size(), out.size() - used);
    piece.copy(out.data() + used, taken);
    used += taken;
  };
  const auto appendNumber = [&](int number) {
    char digits[16];
    // An int takes at most 11 characters ("-2147483648"), well within the 16.
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    append({digits, static_cast<std::size_t>(end - digits)});
  };
  append(severityLabel(severityOf(condition)));
  append(" (");
  appendNumber(messageNumberOf(condition));
  append("): ");
  const std::string_view text = messageTemplate(messageNumberOf(condition));
  // Only "%d" and "%s" are replaced. Any other "%", or a "%" at the very end, is copied as it
  // stands.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 'd' || text[i + 1] == 's')) {
      if (text[i + 1] == 'd') {
        appendNumber(unit);
      } else {
        append(name);
      }
      ++i;
    } else {
      append(text.substr(i, 1));
    }
  }
  return used;
}

std::string composeSystemErrorLine(int osError) {
  std::string line = systemErrorLabel;
  line += ": ";
  // When the system has no description for the code, a fixed fallback text with the number takes
  // its place.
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
  // The header cells are padded or cut to 19, 10, 19, 12 and 19 characters.
  std::snprintf(row, sizeof row, "%-19.19s%-10.10s%-19.19s%-12.12s%-19.19s\n", "Image", "PC", "Routine", "Line",
                "Source");
  std::string traceback(row);
  for (const platform::CallFrame& frame : frames) {
    // Only the low 32 bits of a frame's address are printed, as eight hex digits.
    const unsigned long lowBits = static_cast<unsigned long>(frame.address & 0xFFFFFFFFu);
    std::snprintf(row, sizeof row, "%-17.17s  %8.8lX  %-17.17s  %10.10s  %s\n", frame.image.c_str(), lowBits,
                  frame.routine.c_str(), "Unknown", "Unknown");
    traceback += row;
  }
  return traceback;
}

std::string composeFailureLines(const Failure& failure) {
  std::string text;
  // An osError of 0 means there is no system error line, only the message line.
  if (failure.osError != 0) text += composeSystemErrorLine(failure.osError);
  text += composeDiagnosticLine(failure.condition(), failure.unit, failure.name);
  return text;
}

}  // namespace shipmatch
