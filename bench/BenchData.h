// The data the benchmarks share: the generated full-size run as files in a
// scratch directory, and its tables loaded once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "RunGenerator.h"
#include "loading/EventTable.h"
#include "loading/ShipSeries.h"

namespace shipmatch::bench {

// The full-size run with its ship records in the given order, generated on
// first use and kept for the process. The events are the same in every order.
const GeneratedRun& fullSizeRun(bool crlf, SeriesOrder order = SeriesOrder::Ordered);

// Absolute paths of the full-size run's files in the scratch directory
// (written on first use, removed when the process ends).
const std::string& eventTimesPath(bool crlf);
const std::string& shipDataPath(bool crlf, SeriesOrder order = SeriesOrder::Ordered);

// A ship data file of one line of `mebibytes` MiB: a record's five values
// and then values no read takes, to the end of the line.
const std::string& oneLineShipPath(int mebibytes);

// The full-size run's tables, loaded through the loaders on first use.
const EventTable& fullSizeEvents();
const ShipSeries& fullSizeSeries(SeriesOrder order = SeriesOrder::Ordered);

// The record order a benchmark argument selects: an index into seriesOrders.
inline SeriesOrder seriesOrderArgument(std::int64_t argument) { return seriesOrders[static_cast<std::size_t>(argument)]; }

}  // namespace shipmatch::bench
