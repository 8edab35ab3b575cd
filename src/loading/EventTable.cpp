#include "loading/EventTable.h"

#include <array>

#include "recordio/FreeFormReader.h"
#include "recordio/TextRecordFile.h"

namespace shipmatch {

double decimalDay(std::int32_t day, std::int32_t hour, std::int32_t minute, std::int32_t second) {
  return ((static_cast<double>(day) + static_cast<double>(hour) / 24.0) + static_cast<double>(minute) / 1440.0) +
         static_cast<double>(second) / 86400.0;
}

void loadEventTable(TextRecordFile& file, EventTable& table) {
  // The day and the ignored second value belong to the loader, not to a row:
  // a read that leaves them unchanged keeps the previous event's values.
  std::int32_t day = 0;
  std::int32_t ignored = 0;
  table.count = 0;
  while (table.count < eventCapacity) {
    EventRecord& row = table.rows[static_cast<std::size_t>(table.count)];
    const std::array items{FreeFormItem(row.tag),  FreeFormItem(ignored),    FreeFormItem(day),
                           FreeFormItem(row.hour), FreeFormItem(row.minute), FreeFormItem(row.second)};
    const ReadStatus status = readValues(file, items);
    if (status == ReadStatus::EndOfFile) return;
    if (status != ReadStatus::Ok) failRead(file, status);
    row.eventDay = decimalDay(day, row.hour, row.minute, row.second);
    ++table.count;
  }
}

}  // namespace shipmatch
