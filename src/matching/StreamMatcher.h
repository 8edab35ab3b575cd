// Matching while the ship series is read, without keeping it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "loading/EventTable.h"
#include "loading/ShipSeries.h"
#include "matching/MatchRow.h"
#include "matching/NearestRecord.h"

namespace shipmatch {

// Every accepted ship record, offered in series order, is compared with the
// events whose day lies within the match window of its times, and each event
// keeps the nearest record so far: a later record replaces it only when
// strictly nearer. The rows are those of a scan of the whole series (the
// first record in series order wins among equal distances), yet a run needs
// memory for its events alone. Records are taken in chunks: a chunk in time
// order costs a search for each event near it, a chunk out of order a
// search of the events for each record.
//
// A record out of order is compared with every event within the window of
// its times, so events crowded closer than the window make it slow:
// streams() tells whether the events are spread as event times are.
class StreamMatcher {
 public:
  // For the first events.count events of `events`; nothing when the memory
  // for its tables cannot be had.
  [[nodiscard]] static std::optional<StreamMatcher> forEvents(const EventTable& events);

  // Whether no span of twice the window holds more than crowdLimit events.
  bool streams() const { return streams_; }
  static constexpr std::size_t crowdLimit = 64;

  // The next accepted record of the series. Records are taken a chunk at a
  // time: flush() takes those offered since the last chunk.
  void offer(const ShipRecord& record) {
    if (count_ == 0) return;
    pending_[pendingCount_++] = record;
    if (pendingCount_ == chunkSize) flush();
  }
  void flush();
  static constexpr std::size_t chunkSize = 1024;

  // The result row of event `index` of the table (`event` is that row) with
  // the records offered up to the last flush().
  MatchRow matchRow(const EventRecord& event, std::size_t index) const;
  // The records event `index` matched so far by each time: their positions
  // among the records offered, from 0, and their distances.
  NearestRecords nearestRecords(std::size_t index) const;

 private:
  // An event's day and what it holds of the nearest records offered so far.
  struct Slot {
    double day;
    double primaryDistance;
    double scaledValue;
    double primaryValue;
    double secondaryDistance;
    double secondaryValue;
    std::int32_t primaryRow;  // the record's position in the series, -1 for none
    std::int32_t secondaryRow;
  };
  struct TableRelease {
    std::size_t bytes;
    void operator()(void* table) const noexcept;
  };

  StreamMatcher() = default;
  // The first position, from `from` on or back, whose day is less than the
  // window below `time`.
  std::size_t firstWithin(double time, std::size_t from) const;
  const Slot& slotOf(std::size_t index) const {
    return slots_[positionOf_ != nullptr ? static_cast<std::size_t>(positionOf_[index]) : index];
  }
  // Takes the pending chunk by one time (primary or secondary): in time
  // order by one search for each event near it, else record by record.
  template <typename Take>
  void takeChunk(std::size_t& cursor);
  template <typename Take>
  void takeChunkInOrder(std::size_t& cursor);
  template <typename Take>
  void takeChunkOutOfOrder(std::size_t& cursor);

  std::unique_ptr<void, TableRelease> table_{nullptr, TableRelease{0}};
  std::size_t count_ = 0;
  bool streams_ = true;
  std::size_t primaryCursor_ = 0;
  std::size_t secondaryCursor_ = 0;
  // By position in day order; the events' own order unless positionOf_
  // maps an event's index to its position.
  Slot* slots_ = nullptr;
  ShipRecord* pending_ = nullptr;  // chunkSize records
  std::size_t pendingCount_ = 0;
  std::int32_t pendingFirstRow_ = 0;  // the series position of pending_[0]
  std::int32_t* positionOf_ = nullptr;
};

}  // namespace shipmatch
