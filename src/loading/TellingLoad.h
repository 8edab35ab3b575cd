// The loaders of the run, telling a listener what they read as they read it.
// The reading, the screening and the stops are the loaders' own; what a
// listener adds is told, never decided: with one that answers
// AfterRefusal::ReadOn, a loader goes on past a malformed value and gives
// the first failure at the end. The run without a listener calls the plain
// loaders of RunConfig.h, EventTable.h and ShipSeries.h and pays nothing for
// these.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include "diagnostics/Failure.h"
#include "loading/EventTable.h"
#include "loading/LoadObserver.h"
#include "loading/RunConfig.h"
#include "loading/ShipSeries.h"

namespace shipmatch {

class RecordFile;

// How a telling load ended: the failure that ends the run (the first, when
// the loader read on), and whether the listener asked to read on past it.
struct [[nodiscard]] TellingLoadEnd {
  std::optional<Failure> failure;
  bool readOnAsked = false;
};

// readRunConfig, telling runNumberRead, shipPathRead and a refused run number.
[[nodiscard]] std::optional<Failure> readRunConfigTelling(RecordFile& file, RunConfig& config,
                                                          LoadObserver& listener);

// loadEventTable, telling each event read.
TellingLoadEnd loadEventTableTelling(RecordFile& file, EventTable& table, LoadObserver& listener);

// readShipRecords, telling each read with its screening; `accept` is called
// as the plain loader calls it.
using AcceptShipRecord = void (*)(void* context, const ShipRecord& record);
TellingLoadEnd readShipRecordsTelling(RecordFile& file, AcceptShipRecord accept, void* context,
                                      LoadObserver& listener);

template <typename Accept>
TellingLoadEnd readShipRecordsTelling(RecordFile& file, Accept&& accept, LoadObserver& listener) {
  using Function = std::remove_reference_t<Accept>;
  return readShipRecordsTelling(
      file, [](void* context, const ShipRecord& record) { (*static_cast<Function*>(context))(record); },
      const_cast<void*>(static_cast<const void*>(std::addressof(accept))), listener);
}

// loadShipSeries, telling.
TellingLoadEnd loadShipSeriesTelling(RecordFile& file, ShipSeries& series, LoadObserver& listener);

}  // namespace shipmatch
