#include "loading/ShipSeries.h"

#include <array>

#include "recordio/FreeFormReader.h"
#include "recordio/TextRecordFile.h"

namespace shipmatch {

void loadShipSeries(TextRecordFile& file, ShipSeries& series) {
  // The current column values outlive each read: a null value or a slash
  // leaves the previous record's value in place, accepted or not.
  std::array<double, 5> column{};
  const std::array items{FreeFormItem(column[0]), FreeFormItem(column[1]), FreeFormItem(column[2]),
                         FreeFormItem(column[3]), FreeFormItem(column[4])};
  series.count = 0;
  for (int reads = 0; reads < shipReadLimit; ++reads) {
    const ReadStatus status = readValues(file, items);
    if (status == ReadStatus::EndOfFile) break;
    if (status != ReadStatus::Ok) failRead(file, status);
    if (column[2] > missingValueThreshold || column[3] > missingValueThreshold ||
        column[4] > missingValueThreshold) {
      continue;
    }
    series.rows[static_cast<std::size_t>(series.count++)] =
        ShipRecord{column[0], column[1], column[2], column[3], column[4] * scaleFactor};
  }
}

}  // namespace shipmatch
