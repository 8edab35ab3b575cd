// mom.inp read as the run reads it, through its own reader, from a
// read-only view of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/Report.h"
#include "diagnostics/Failure.h"
#include "records/RecordFile.h"

namespace shipmatch::check {

struct ConfigReading {
  std::optional<ConfigFacts> config;  // when the run would read the whole configuration
  std::vector<Finding> findings;      // in file order
  std::optional<Failure> failure;     // the read that would end the run
};

// The run configuration as the run would read it: the run number, where it
// was found, and the record read as the ship data path (any length; the run
// uses its first 100 characters).
ConfigFacts describeConfig(std::int32_t runNumber, std::optional<Place> where, std::string_view pathRecord);

// Reads the configuration from `records` (mom.inp, shown as `shownName`):
// the title line, the run number with its place, the ship data path record.
ConfigReading readRunConfiguration(RecordFile& records, const std::string& shownName);

}  // namespace shipmatch::check
