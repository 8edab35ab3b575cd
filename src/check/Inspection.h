// Gathers everything a check reports about a run directory, in the order
// the run would meet it: the run's own steps walked over a read-only view of
// the directory, and the check's findings above them. Nothing in the
// directory is opened for writing, created, locked or touched.
#pragma once

#include <string>
#include <vector>

#include "check/CheckError.h"
#include "check/ConfigReading.h"
#include "check/Report.h"
#include "diagnostics/Failure.h"

namespace shipmatch::check {

// The whole check of `directory` (relative to the current directory or
// absolute). Throws CheckError when it cannot be inspected at all: it is
// missing, no directory, or may not be entered or listed.
CheckReport inspectRunDirectory(const std::string& directory);

// What the run writes for `failure` before its traceback, as the lines a
// person sees: without line ends, none empty.
std::vector<std::string> failureLines(const Failure& failure);

// The check from the run configuration on, with `config` standing for what
// the run would read from mom.inp.
CheckReport inspectRunDirectory(const std::string& directory, const ConfigFacts& config);

}  // namespace shipmatch::check
