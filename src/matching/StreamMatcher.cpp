#include "matching/StreamMatcher.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/Memory.h"

namespace shipmatch {

namespace {

// The first position in [0, count) where `far` no longer holds (count when
// it holds throughout), `far` being true on a leading run of positions.
// The search gallops out from `from`: a record near the one before costs a
// step or two.
template <typename Far>
[[gnu::noinline]] std::size_t firstNotFar(std::size_t from, std::size_t count, Far far) {
  const auto firstIn = [&](std::size_t low, std::size_t high) {
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (far(middle)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  };
  if (from < count && far(from)) {
    std::size_t low = from + 1;  // far(low - 1)
    std::size_t step = 1;
    while (low + step - 1 < count && far(low + step - 1)) {
      low += step;
      step *= 2;
    }
    return firstIn(low, std::min(low + step - 1, count));
  }
  std::size_t high = std::min(from, count);  // high == count or not far(high)
  std::size_t step = 1;
  while (high >= step && !far(high - step)) {
    high -= step;
    step *= 2;
  }
  return firstIn(high >= step ? high - step + 1 : 0, high);
}

}  // namespace

void StreamMatcher::TableRelease::operator()(void* table) const noexcept { platform::unmapFilledTable(table, bytes); }

std::optional<StreamMatcher> StreamMatcher::forEvents(const EventTable& events) {
  StreamMatcher matcher;
  const std::size_t count = static_cast<std::size_t>(events.count);
  matcher.count_ = count;
  if (count == 0) return matcher;
  const auto dayOf = [&](std::size_t event) { return events.rows[event].eventDay; };
  // Event times are mostly written in order: their slots then need no map.
  bool inOrder = true;
  for (std::size_t event = 1; event < count && inOrder; ++event) inOrder = !(dayOf(event) < dayOf(event - 1));
  const std::size_t slotBytes = count * sizeof(Slot);
  const std::size_t pendingBytes = chunkSize * sizeof(ShipRecord);
  const std::size_t bytes = pendingBytes + slotBytes + (inOrder ? 0 : 2 * count * sizeof(std::int32_t));
  matcher.table_ = {platform::mapFilledTable(bytes), TableRelease{bytes}};
  if (!matcher.table_) return std::nullopt;
  auto* const base = static_cast<char*>(matcher.table_.get());
  matcher.pending_ = reinterpret_cast<ShipRecord*>(base);
  matcher.slots_ = reinterpret_cast<Slot*>(base + pendingBytes);

  std::int32_t* eventAt = nullptr;
  if (!inOrder) {
    eventAt = reinterpret_cast<std::int32_t*>(base + pendingBytes + slotBytes);
    matcher.positionOf_ = eventAt + count;
    std::iota(eventAt, eventAt + count, 0);
    std::sort(eventAt, eventAt + count, [&](std::int32_t a, std::int32_t b) {
      return dayOf(static_cast<std::size_t>(a)) < dayOf(static_cast<std::size_t>(b));
    });
  }
  for (std::size_t position = 0; position < count; ++position) {
    const std::size_t event = inOrder ? position : static_cast<std::size_t>(eventAt[position]);
    if (!inOrder) matcher.positionOf_[event] = static_cast<std::int32_t>(position);
    matcher.slots_[position] = Slot{dayOf(event), matchWindow, missingMarker, missingMarker, matchWindow, missingMarker, -1, -1};
  }
  for (std::size_t position = crowdLimit; position < count; ++position) {
    if (matcher.slots_[position].day - matcher.slots_[position - crowdLimit].day < 2 * matchWindow) {
      matcher.streams_ = false;
      break;
    }
  }
  return matcher;
}

// fl(time - day) falls as the day grows: the days near enough to `time` are
// the positions from firstWithin on, up to the first day that lies the
// window or more above it. The cursor of the record before is nearly always
// still right, or one step off.
[[gnu::always_inline]] inline std::size_t StreamMatcher::firstWithin(double time, std::size_t from) const {
  const auto far = [&](std::size_t position) { return !(time - slots_[position].day < matchWindow); };
  if (from < count_ && !far(from) && (from == 0 || far(from - 1))) return from;
  return firstNotFar(from, count_, far);
}

namespace {

// What one time of a record gives an event's slot when the record is nearer.
struct PrimaryTake {
  static double time(const ShipRecord& record) { return record.primaryTime; }
  static double& distance(auto& slot) { return slot.primaryDistance; }
  static void take(auto& slot, const ShipRecord& record, double distance, std::int32_t row) {
    slot.primaryDistance = distance;
    slot.primaryRow = row;
    slot.scaledValue = record.scaledValue;
    slot.primaryValue = record.primaryValue;
  }
};

struct SecondaryTake {
  static double time(const ShipRecord& record) { return record.secondaryTime; }
  static double& distance(auto& slot) { return slot.secondaryDistance; }
  static void take(auto& slot, const ShipRecord& record, double distance, std::int32_t row) {
    slot.secondaryDistance = distance;
    slot.secondaryRow = row;
    slot.secondaryValue = record.secondaryValue;
  }
};

}  // namespace

void StreamMatcher::flush() {
  takeChunk<PrimaryTake>(primaryCursor_);
  takeChunk<SecondaryTake>(secondaryCursor_);
  pendingFirstRow_ += static_cast<std::int32_t>(pendingCount_);
  pendingCount_ = 0;
}

// Why the slots hold what a scan of the whole series gives.
//
// Invariant. After each chunk, each event's slot holds, for each time, what
// a scan of the records offered so far gives: of the records whose rounded
// distance |fl(time - day)| is below the window, the smallest distance and
// the first record in series order at it (its values and its position);
// where there is none, the window as distance, the missing marker and row
// -1. Before the first chunk no record is offered and every slot is so. A
// chunk keeps it when each event takes the chunk's nearest record, the first
// in the chunk at that distance, if and only if it is strictly nearer than
// what the slot holds: every record of the chunk comes after every record
// offered before it, so on equal distances the slot's record is the first.
// The window in the slot at the start makes "below the window" the same
// comparison.
//
// Rounding. The distance is |fl(time - day)|, as the scan computes it.
// Rounding to nearest is monotone and symmetric (fl(-x) = -fl(x)): over
// ascending times fl(time - day) never decreases, over ascending days it
// never increases, and fl(day - time) = -fl(time - day), so the bound
// `day - time < window` below is the distance's own test on the upper side.
//
// Which events cannot match. For a record at `time`, the events in reach
// are those with -window < fl(time - day) < window: by the monotony, one run
// of positions in day order, from firstWithin(time) (the first whose
// fl(time - day) is below the window) to the first whose fl(day - time) is
// the window or more. An event outside that run is at the window or beyond
// for this record, and no comparison with it could change its slot. For a
// chunk in time order the run for its first time to the run for its last
// covers every event any of its records can reach.
//
// Ties. Between chunks and between records of a chunk out of order, a
// record replaces the slot's only when strictly nearer: the earlier record
// stays. Inside a chunk in time order, the nearest rows sit on either side
// of where fl(time - day) turns from negative to not; the side below comes
// first in the series and wins an equal distance; rows that share the
// distance below (equal times, or times rounding to the same difference)
// are one run ending just below, whose first row is found by one search.
// The first row at or above the day is the first of its run already.
template <typename Take>
void StreamMatcher::takeChunk(std::size_t& cursor) {
  const std::size_t count = pendingCount_;
  if (count == 0) return;
  bool inOrder = true;
  for (std::size_t row = 1; row < count; ++row) inOrder &= !(Take::time(pending_[row]) < Take::time(pending_[row - 1]));
  if (inOrder) {
    takeChunkInOrder<Take>(cursor);
  } else {
    takeChunkOutOfOrder<Take>(cursor);
  }
}

// Each event near the chunk searches it once: the place where the chunk's
// times pass its day only moves on as the days of the events grow.
template <typename Take>
void StreamMatcher::takeChunkInOrder(std::size_t& cursor) {
  const ShipRecord* const rows = pending_;
  const std::size_t count = pendingCount_;
  const double last = Take::time(rows[count - 1]);
  cursor = firstWithin(Take::time(rows[0]), cursor);
  std::size_t above = 0;  // the first row at or above the day: it only moves on as the days grow
  for (std::size_t position = cursor; position < count_ && slots_[position].day - last < matchWindow; ++position) {
    Slot& slot = slots_[position];
    const double day = slot.day;
    while (above < count && Take::time(rows[above]) - day < 0.0) ++above;
    std::size_t nearest = above;
    double distance = above < count ? std::fabs(Take::time(rows[above]) - day) : matchWindow;
    if (above > 0) {
      // Below the day, the first of the rows that share the nearest difference.
      const double below = Take::time(rows[above - 1]) - day;
      if (std::fabs(below) <= distance) {
        distance = std::fabs(below);
        nearest = above - 1;
        if (nearest > 0 && Take::time(rows[nearest - 1]) - day == below) {
          nearest = static_cast<std::size_t>(
              std::partition_point(rows, rows + nearest, [&](const ShipRecord& r) { return Take::time(r) - day < below; }) -
              rows);
        }
      }
    }
    if (nearest < count && distance < Take::distance(slot)) {
      Take::take(slot, rows[nearest], distance, pendingFirstRow_ + static_cast<std::int32_t>(nearest));
    }
  }
}

// Each record, in series order, is offered to the events in its reach.
template <typename Take>
void StreamMatcher::takeChunkOutOfOrder(std::size_t& cursor) {
  const ShipRecord* const rows = pending_;
  const std::size_t count = pendingCount_;
  for (std::size_t row = 0; row < count; ++row) {
    const ShipRecord& record = rows[row];
    const double time = Take::time(record);
    cursor = firstWithin(time, cursor);
    for (std::size_t position = cursor; position < count_ && slots_[position].day - time < matchWindow; ++position) {
      Slot& slot = slots_[position];
      const double distance = std::fabs(time - slot.day);
      if (distance < Take::distance(slot)) {
        Take::take(slot, record, distance, pendingFirstRow_ + static_cast<std::int32_t>(row));
      }
    }
  }
}

MatchRow StreamMatcher::matchRow(const EventRecord& event, std::size_t index) const {
  const Slot& slot = slotOf(index);
  MatchRow row;
  row.tag = event.tag;
  row.hour = event.hour;
  row.minute = event.minute;
  row.second = event.second;
  row.scaledValue = slot.scaledValue;
  row.secondaryValue = slot.secondaryValue;
  row.primaryValue = slot.primaryValue;
  row.primaryOffset = slot.primaryDistance;
  return row;
}

NearestRecords StreamMatcher::nearestRecords(std::size_t index) const {
  const Slot& slot = slotOf(index);
  NearestRecords nearest;
  if (slot.primaryRow >= 0) nearest.primary = {slot.primaryDistance, slot.primaryRow};
  if (slot.secondaryRow >= 0) nearest.secondary = {slot.secondaryDistance, slot.secondaryRow};
  return nearest;
}

}  // namespace shipmatch
