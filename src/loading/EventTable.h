// The event-time table: up to 9000 events read from the event times file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "diagnostics/Failure.h"
#include "values/FreeFormReader.h"

namespace shipmatch {

class RecordFile;

struct EventRecord {
  std::int32_t tag = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  double eventDay = 0.0;
};

inline constexpr int eventCapacity = 9000;

struct EventTable {
  std::array<EventRecord, eventCapacity> rows{};
  int count = 0;
};

// A table for a run: zero-filled, as a new table is, and with every page in
// place, since a run fills it throughout. Null when memory is short.
struct EventTableRelease {
  void operator()(EventTable* table) const noexcept;
};
using EventTableMemory = std::unique_ptr<EventTable, EventTableRelease>;
[[nodiscard]] EventTableMemory allocateEventTable();

// ((day + hour/24) + minute/1440) + second/86400, in that order.
double decimalDay(std::int32_t day, std::int32_t hour, std::int32_t minute, std::int32_t second);

// Reads events one at a time. The day and the ignored second value belong
// to the reader, not to a row: a read that leaves them unchanged (a null
// value, a slash) keeps the previous event's values.
class EventReader {
 public:
  explicit EventReader(RecordFile& file) : file_(file) {}

  // One free-form read of six integers into `row` (tag, ignored, day, hour,
  // minute, second); on Ok the row's eventDay is set as well. With `notes`,
  // what the read met is noted there.
  [[nodiscard]] ReadStatus readEvent(EventRecord& row, ReadNotes* notes = nullptr);

 private:
  RecordFile& file_;
  ReadPlans plans_;
  std::int32_t day_ = 0;
  std::int32_t ignored_ = 0;
};

// Reads events from `file` until its end or the capacity; a last event cut
// short by the end of the file is dropped. Gives the failure of a read that
// fails otherwise.
[[nodiscard]] std::optional<Failure> loadEventTable(RecordFile& file, EventTable& table);

}  // namespace shipmatch
