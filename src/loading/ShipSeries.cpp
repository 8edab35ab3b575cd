#include "loading/ShipSeries.h"

#include <new>

#include "platform/Memory.h"

namespace shipmatch {

namespace {

constexpr std::size_t shipRowsBytes = sizeof(ShipRecord) * shipReadLimit;

}  // namespace

void ShipRowsRelease::operator()(ShipRecord* rows) const noexcept { platform::unmapTable(rows, shipRowsBytes); }

ShipRows allocateShipRows() {
  void* table = platform::mapTable(shipRowsBytes);
  if (table == nullptr) throw std::bad_alloc();
  // A ShipRecord is a plain record of doubles: the zero-filled mapping holds them.
  return ShipRows(static_cast<ShipRecord*>(table));
}

std::optional<Failure> loadShipSeries(RecordFile& file, ShipSeries& series) {
  series.count = 0;
  return readShipRecords(file, [&series](const ShipRecord& record) {
    series.rows[static_cast<std::size_t>(series.count++)] = record;
  });
}

}  // namespace shipmatch
