// The stable names of the report's enumerations, shared by every rendering.
#pragma once

#include <string_view>

#include "check/Report.h"

namespace shipmatch::check {

std::string_view severityName(Severity severity);      // "note", "warning", "error"
std::string_view fileRoleName(FileRole role);          // "run-config", "event-times", ...
std::string_view fileStateName(FileState state);       // "regular", "would-be-created-empty", ...
std::string_view outcomeKindName(OutcomeKind kind);    // "complete", "quiet-stop", ...
std::string_view resultFateName(ResultFate fate);      // "written", "left-as-it-is", ...
std::string_view eventWhereName(EventWhere where);     // "matched", "before-series", ...

}  // namespace shipmatch::check
