// The event-time table: up to 9000 events read from the event times file.
#pragma once

#include <array>
#include <cstdint>

namespace shipmatch {

struct TextRecordFile;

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

// ((day + hour/24) + minute/1440) + second/86400, in that order.
double decimalDay(std::int32_t day, std::int32_t hour, std::int32_t minute, std::int32_t second);

// Reads six-integer events from `file` until its end or the capacity.
// Syntax and conversion errors are fatal.
void loadEventTable(TextRecordFile& file, EventTable& table);

}  // namespace shipmatch
