// Gathers everything a check reports about a run directory, in the order
// the run would meet it: the run's own steps walked over a read-only view of
// the directory with the check listening, and the check's findings drawn
// from what they told. Nothing in the directory is opened for writing,
// created, locked or touched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/CheckError.h"
#include "check/Report.h"
#include "diagnostics/Failure.h"

namespace shipmatch::check {

// The whole check of `directory` (relative to the current directory or
// absolute). Throws CheckError when it cannot be inspected at all: it is
// missing, no directory, or may not be entered or listed.
CheckReport inspectRunDirectory(const std::string& directory);

// The check with `runConfigText` standing for what mom.inp holds, where it
// holds anything.
CheckReport inspectRunDirectory(const std::string& directory, std::string_view runConfigText);

// What the run writes for `failure` before its traceback, as the lines a
// person sees: without line ends, none empty.
std::vector<std::string> failureLines(const Failure& failure);

}  // namespace shipmatch::check
