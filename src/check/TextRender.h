// The report as text for a person.
#pragma once

#include <string>

#include "check/Report.h"

namespace shipmatch::check {

struct TextOptions {
  bool colour = false;  // terminal colours for the severities and the verdict
  bool events = false;  // the per-event table
  // The run directory as the user named it: places are shown below it, so
  // that an editor or a terminal opens them from the current directory.
  // Empty or "." shows them as the run names them.
  std::string directoryShown{};
};

// "file:line:column", as much of it as is known, the file below
// `directoryShown` unless it is absolute; control bytes escaped.
std::string placeText(const Place& place, std::string_view directoryShown = {});

// The first line of the report's findings in reading order, as the text
// shows it ("" when there is none): what an archive's line quotes.
std::string firstFindingText(const CheckReport& report, std::string_view directoryShown);

std::string renderText(const CheckReport& report, const TextOptions& options);

}  // namespace shipmatch::check
