// mom.inp read as the run reads it, through its own reader, with the file
// opened for reading only.
#pragma once

#include <optional>
#include <vector>

#include "check/Report.h"
#include "diagnostics/Failure.h"

namespace shipmatch::check {

struct ConfigReading {
  std::optional<ConfigFacts> config;  // when the run would read the whole configuration
  std::vector<Finding> findings;      // in file order
  std::optional<Failure> failure;     // the read that would end the run
};

// Reads the configuration in `file` (a regular file): the title line, the
// run number with its place, the ship data path record.
ConfigReading readRunConfiguration(const FileFacts& file);

}  // namespace shipmatch::check
