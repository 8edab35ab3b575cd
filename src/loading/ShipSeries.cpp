#include "loading/ShipSeries.h"

namespace shipmatch {

std::optional<Failure> loadShipSeries(RecordFile& file, ShipSeries& series) {
  ShipReader reader(file);
  series.count = 0;
  for (int reads = 0; reads < shipReadLimit; ++reads) {
    const ReadStatus status = reader.readRecord();
    if (status == ReadStatus::EndOfFile) break;
    if (status != ReadStatus::Ok) return readFailure(file, status);
    if (passesScreening(reader.columns())) {
      series.rows[static_cast<std::size_t>(series.count++)] = shipRecordOf(reader.columns());
    }
  }
  return std::nullopt;
}

}  // namespace shipmatch
