// fuzz_loaders: both loaders, the matcher and the result line over arbitrary
// input. The bytes before the first 0xFF are the event times file, those
// after it the ship data file (without a 0xFF both get the whole input).
// Every match row, of the index and of the stream, must equal the one of a
// literal scan of the series, and so must the records each tells a listener;
// every rendered field must show its value or, only when it cannot,
// asterisks. The loaders that tell a listener must load what the run's own
// load, and end with the same failure, whether they stop there or read on.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/FullScanMatch.h"
#include "FuzzInput.h"
#include "loading/EventTable.h"
#include "loading/TellingLoad.h"
#include "loading/ShipSeries.h"
#include "matching/Matcher.h"
#include "matching/StreamMatcher.h"
#include "fields/FieldFormat.h"
#include "matching/ResultWriter.h"
#include "records/Units.h"

namespace shipmatch::fuzz {
namespace {

constexpr int eventUnit = 1;
constexpr int shipUnit = 2;

void check(bool holds) {
  if (!holds) __builtin_trap();
}

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool sameRow(const MatchRow& a, const MatchRow& b) {
  return a.tag == b.tag && a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
         sameBits(a.scaledValue, b.scaledValue) && sameBits(a.secondaryValue, b.secondaryValue) &&
         sameBits(a.primaryValue, b.primaryValue) && sameBits(a.primaryOffset, b.primaryOffset);
}

bool allAsterisks(std::string_view field) { return field.find_first_not_of('*') == std::string_view::npos; }

// An integer field of `width` columns with at least `width` digits.
void checkIntegerField(std::string_view field, std::int32_t value, std::int32_t largestFitting) {
  if (value < 0 || value > largestFitting) {
    check(allAsterisks(field));
    return;
  }
  std::int32_t shown = -1;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), shown);
  check(error == std::errc{} && end == field.data() + field.size() && shown == value);
}

// A fixed field with four decimals: the digits are the value rounded to four
// places, and asterisks stand only where that cannot be shown. The limits
// are fudged by far less than the last place, well above a double's error.
void checkFixedField(std::string_view field, double value, double lowest, double highest) {
  constexpr double halfPlace = 0.00005;
  constexpr double fudge = 1e-9;
  if (allAsterisks(field)) {
    const bool tooSmall = value != 0.0 && std::fabs(value) < std::numeric_limits<double>::min();
    check(tooSmall || value < lowest - halfPlace + fudge || value > highest + halfPlace - fudge);
    return;
  }
  const std::size_t start = field.find_first_not_of(' ');
  check(start != std::string_view::npos && field.substr(start) != "-0.0000");
  check(field.size() - field.find('.') == 5);
  double shown = 0.0;
  const auto [end, error] = std::from_chars(field.data() + start, field.data() + field.size(), shown);
  check(error == std::errc{} && end == field.data() + field.size());
  check(std::fabs(shown - value) <= halfPlace + fudge);
}

void checkLine(const MatchRow& row) {
  std::array<char, resultLineLength> line;
  const std::string_view text = buildResultLine(line, row);
  check(text.size() == 45);
  for (std::size_t blank : {1, 4, 7, 10, 19, 28, 37}) check(text[blank] == ' ');
  checkIntegerField(text.substr(0, 1), row.tag, 9);
  checkIntegerField(text.substr(2, 2), row.hour, 99);
  checkIntegerField(text.substr(5, 2), row.minute, 99);
  checkIntegerField(text.substr(8, 2), row.second, 99);
  checkFixedField(text.substr(11, 8), row.scaledValue, -99.9999, 999.9999);
  checkFixedField(text.substr(20, 8), row.secondaryValue, -99.9999, 999.9999);
  checkFixedField(text.substr(29, 8), row.primaryValue, -99.9999, 999.9999);
  checkFixedField(text.substr(38, 7), row.primaryOffset, -9.9999, 99.9999);
}

bool sameFailure(const std::optional<Failure>& a, const std::optional<Failure>& b) {
  if (!a || !b) return !a && !b;
  return a->message == b->message && a->unit == b->unit && a->line == b->line && a->column == b->column &&
         a->osError == b->osError;
}

bool sameNearest(NearestRecord a, NearestRecord b) { return a.row == b.row && sameBits(a.distance, b.distance); }

bool sameNearest(const NearestRecords& a, const NearestRecords& b) {
  return sameNearest(a.primary, b.primary) && sameNearest(a.secondary, b.secondary);
}

// Answers every refusal as told to.
class Listener final : public LoadObserver {
 public:
  explicit Listener(AfterRefusal answer) : answer_(answer) {}
  AfterRefusal valueRefused(const Failure& /*failure*/, std::string_view /*text*/) override { return answer_; }

 private:
  AfterRefusal answer_;
};

struct Tables {
  EventTable events;
  ShipSeries series;
  EventTable toldEvents;
  ShipSeries toldSeries;
};

// Allocated once: a fresh ship series for every input would cost more than
// the rest. Event rows start zeroed; a loader leaves its fields in place.
Tables& tables() {
  static const auto allocated = std::make_unique<Tables>();
  return *allocated;
}

void resetEvents(EventTable& events) {
  const int used = std::min(events.count + 1, eventCapacity);  // a cut-short row is written too
  for (int i = 0; i < used; ++i) events.rows[static_cast<std::size_t>(i)] = EventRecord{};
  events.count = 0;
}

// The telling loaders over the same file, stopping and reading on: the same
// failure, and the rows the run's load holds, first.
template <typename Plain, typename Told, typename SameRows>
void checkTold(int unit, const std::string& path, const std::optional<Failure>& plainFailure, Plain plainCount,
               Told told, SameRows sameRows) {
  for (const AfterRefusal answer : {AfterRefusal::Stop, AfterRefusal::ReadOn}) {
    Listener listener(answer);
    if (openUnit(unit, path)) __builtin_trap();
    const TellingLoadEnd end = told(unitFile(unit), listener);
    if (closeUnit(unit)) __builtin_trap();
    check(sameFailure(end.failure, plainFailure));
    check(answer == AfterRefusal::ReadOn || !end.readOnAsked);
    const int count = sameRows();
    check(answer == AfterRefusal::Stop ? count == plainCount() : count >= plainCount());
  }
}

void matchAndRender(const EventTable& events, const ShipSeries& series) {
  const ShipIndex index = buildShipIndex(series);
  MatchCursor cursor;
  std::optional<StreamMatcher> stream = StreamMatcher::forEvents(events);
  check(stream.has_value());
  for (int row = 0; row < series.count; ++row) stream->offer(series.rows[static_cast<std::size_t>(row)]);
  stream->flush();
  for (int i = 0; i < events.count; ++i) {
    const EventRecord& event = events.rows[static_cast<std::size_t>(i)];
    const MatchRow expected = fullScanMatch(event, series);
    check(sameRow(matchEvent(event, series, index, cursor), expected));
    check(sameRow(matchEvent(event, series, index), expected));
    check(sameRow(stream->matchRow(event, static_cast<std::size_t>(i)), expected));
    const NearestRecords nearest = fullScanNearest(event.eventDay, series);
    MatchCursor fresh;
    check(sameNearest(nearestRecordsOf(event.eventDay, series, findMatchedRows(event.eventDay, series, index, fresh)),
                      nearest));
    check(sameNearest(stream->nearestRecords(static_cast<std::size_t>(i)), nearest));
    checkLine(expected);
  }
}

}  // namespace
}  // namespace shipmatch::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace shipmatch;
  static const fuzz::MemoryFile eventFile("fuzz_events");
  static const fuzz::MemoryFile shipFile("fuzz_ship");
  const auto* separator = static_cast<const std::uint8_t*>(std::memchr(data, 0xFF, size));
  if (separator != nullptr) {
    eventFile.replace(data, static_cast<std::size_t>(separator - data));
    shipFile.replace(separator + 1, static_cast<std::size_t>(data + size - separator - 1));
  } else {
    eventFile.replace(data, size);
    shipFile.replace(data, size);
  }

  fuzz::Tables& tables = fuzz::tables();
  fuzz::resetEvents(tables.events);
  tables.series.count = 0;
  // A syntax or conversion error ends the run with its diagnostic: the next
  // input starts afresh.
  if (openUnit(fuzz::eventUnit, eventFile.path())) __builtin_trap();
  const std::optional<Failure> eventFailure = loadEventTable(unitFile(fuzz::eventUnit), tables.events);
  if (closeUnit(fuzz::eventUnit)) __builtin_trap();
  fuzz::checkTold(
      fuzz::eventUnit, eventFile.path(), eventFailure, [&] { return tables.events.count; },
      [&](RecordFile& file, LoadObserver& listener) {
        fuzz::resetEvents(tables.toldEvents);
        return loadEventTableTelling(file, tables.toldEvents, listener);
      },
      [&] {
        const auto rows = static_cast<std::size_t>(std::min(tables.events.count, tables.toldEvents.count));
        fuzz::check(std::memcmp(tables.events.rows.data(), tables.toldEvents.rows.data(), rows * sizeof(EventRecord)) == 0);
        return tables.toldEvents.count;
      });
  if (eventFailure) return 0;
  if (openUnit(fuzz::shipUnit, shipFile.path())) __builtin_trap();
  const std::optional<Failure> shipFailure = loadShipSeries(unitFile(fuzz::shipUnit), tables.series);
  if (closeUnit(fuzz::shipUnit)) __builtin_trap();
  fuzz::checkTold(
      fuzz::shipUnit, shipFile.path(), shipFailure, [&] { return tables.series.count; },
      [&](RecordFile& file, LoadObserver& listener) { return loadShipSeriesTelling(file, tables.toldSeries, listener); },
      [&] {
        const auto rows = static_cast<std::size_t>(std::min(tables.series.count, tables.toldSeries.count));
        fuzz::check(std::memcmp(tables.series.rows.get(), tables.toldSeries.rows.get(), rows * sizeof(ShipRecord)) == 0);
        return tables.toldSeries.count;
      });
  if (shipFailure) return 0;
  fuzz::matchAndRender(tables.events, tables.series);
  return 0;
}
