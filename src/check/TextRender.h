// The report as text for a person.
#pragma once

#include <string>

#include "check/Report.h"

namespace shipmatch::check {

struct TextOptions {
  bool colour = false;  // terminal colours for the severities and the verdict
  bool events = false;  // the per-event table
};

// "file:line:column", as much of it as is known.
std::string placeText(const Place& place);

std::string renderText(const CheckReport& report, const TextOptions& options);

}  // namespace shipmatch::check
