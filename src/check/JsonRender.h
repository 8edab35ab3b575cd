// The report as JSON for pipelines: schema "shipmatch-check/2" (see
// docs/check-json.md).
#pragma once

#include <string>
#include <string_view>

#include "check/Report.h"

namespace shipmatch::check {

inline constexpr std::string_view jsonSchema = "shipmatch-check/2";

// One JSON document ending in a line end: pretty-printed, or on one line (a
// line of JSON Lines). `events` adds the per-event array.
std::string renderJson(const CheckReport& report, bool events, std::string_view checkerVersion, bool oneLine = false);

// The JSON Lines entry of a directory the check could not inspect.
std::string renderJsonError(const std::string& directory, const std::string& error, std::string_view checkerVersion);

}  // namespace shipmatch::check
