/*
 * Allocates the event table as a zero-filled mapping and gives it back through the release
 * functor, turns day, hour, minute and second into a decimal day, and reads events into rows.
 * EventReader keeps its day and ignored values across reads. loadEventTable runs one reader over
 * the file, filling row after row.
 */
#include "loading/EventTable.h"

#include <array>

#include "platform/Memory.h"
#include "records/RecordFile.h"

namespace shipmatch {

void EventTableRelease::operator()(EventTable* table) const noexcept {
  platform::unmapFilledTable(table, sizeof(EventTable));
}

EventTableMemory allocateEventTable() {
  // An EventTable is a plain aggregate of numbers: the zero-filled mapping holds one.
  return EventTableMemory(static_cast<EventTable*>(platform::mapFilledTable(sizeof(EventTable))));
}

double decimalDay(std::int32_t day, std::int32_t hour, std::int32_t minute, std::int32_t second) {
  // For example day 3, hour 12, minute 30, second 0 gives (3 + 0.5) + 0.0208333… = 3.5208333…
  return ((static_cast<double>(day) + static_cast<double>(hour) / 24.0) + static_cast<double>(minute) / 1440.0) +
         static_cast<double>(second) / 86400.0;
}

ReadStatus EventReader::readEvent(EventRecord& row, ReadNotes* notes) {
  // Tag, hour, minute and second go straight into the row, while day and the second value go into
  // reader members, so a null value keeps the previous event's day.
  const std::array items{FreeFormItem(row.tag),  FreeFormItem(ignored_),   FreeFormItem(day_),
                         FreeFormItem(row.hour), FreeFormItem(row.minute), FreeFormItem(row.second)};
  const ReadStatus status = notes != nullptr ? readValues(file_, items, *notes, &plans_)
                                              : readValues(file_, items, fastestReaderScanMode(), &plans_);
  if (status == ReadStatus::Ok) row.eventDay = decimalDay(day_, row.hour, row.minute, row.second);
  return status;
}

// Each read writes into the next unused row, but count rises only on Ok, so a row cut short by the
// end of the file is written into and never counted.
std::optional<Failure> loadEventTable(RecordFile& file, EventTable& table) {
  EventReader reader(file);
  table.count = 0;
  while (table.count < eventCapacity) {
    const ReadStatus status = reader.readEvent(table.rows[static_cast<std::size_t>(table.count)]);
    if (status == ReadStatus::EndOfFile) break;
    if (status != ReadStatus::Ok) return readFailure(file, status);
    ++table.count;
  }
  return std::nullopt;
}

}  // namespace shipmatch
