// The data the benchmarks share: the generated full-size run as files in a
// scratch directory, and its tables loaded once.
#pragma once

#include <cstddef>
#include <string>

#include "RunGenerator.h"
#include "loading/EventTable.h"
#include "loading/ShipSeries.h"

namespace shipmatch::bench {

// The full-size run, generated on first use and kept for the process.
const GeneratedRun& fullSizeRun(bool crlf);

// Absolute paths of the full-size run's files in the scratch directory
// (written on first use, removed when the process ends).
const std::string& eventTimesPath(bool crlf);
const std::string& shipDataPath(bool crlf);

// The full-size run's tables, loaded through the loaders on first use.
const EventTable& fullSizeEvents();
const ShipSeries& fullSizeSeries();

// A copy of the full-size series that is out of time order here and there
// (every 97th row swapped with the next), so that the matcher must sort.
const ShipSeries& disorderedSeries();

}  // namespace shipmatch::bench
