// Gathers everything a check reports about a run directory, in the order
// the run would meet it. Nothing in the directory is opened for writing,
// created, locked or touched.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "check/Report.h"

namespace shipmatch::check {

// The check itself cannot run (the directory is missing or not one).
class CheckError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The run configuration as the run would read it: the run number, where it
// was found, and the record read as the ship data path (any length; the run
// uses its first 100 characters).
ConfigFacts describeConfig(std::int32_t runNumber, std::optional<Place> where, std::string_view pathRecord);

// The whole check of `directory` (relative to the current directory or
// absolute). Throws CheckError when it cannot be inspected at all.
CheckReport inspectRunDirectory(const std::string& directory);

// The check from the run configuration on, with `config` standing for what
// the run would read from mom.inp.
CheckReport inspectRunDirectory(const std::string& directory, const ConfigFacts& config);

}  // namespace shipmatch::check
