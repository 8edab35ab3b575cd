// The matcher: 9000 events against the full-size series, through the index
// (its build apart) and through the stream, and the full scan they replace
// as the baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "BenchData.h"
#include "support/FullScanMatch.h"
#include "matching/Matcher.h"
#include "matching/StreamMatcher.h"

namespace shipmatch::bench {
namespace {

// Argument "shape": the order of the ship records in the file, as
// seriesOrders lists them (ordered, nearly, legs, shuffled); the label names it.
const ShipSeries& seriesFor(benchmark::State& state) {
  const SeriesOrder order = seriesOrderArgument(state.range(0));
  state.SetLabel(seriesOrderName(order));
  return fullSizeSeries(order);
}

void everyShape(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("shape")->DenseRange(0, static_cast<int>(seriesOrders.size()) - 1);
}

void buildIndex(benchmark::State& state) {
  const ShipSeries& series = seriesFor(state);
  for (auto _ : state) {
    ShipIndex index = buildShipIndex(series);
    benchmark::DoNotOptimize(&index);
  }
  state.SetItemsProcessed(state.iterations() * series.count);
}
BENCHMARK(buildIndex)->Apply(everyShape)->Unit(benchmark::kMillisecond);

// The whole event table in order, each search starting where the last ended.
void matchEvents(benchmark::State& state) {
  const ShipSeries& series = seriesFor(state);
  const EventTable& events = fullSizeEvents();
  const ShipIndex index = buildShipIndex(series);
  for (auto _ : state) {
    MatchCursor cursor;
    for (int i = 0; i < events.count; ++i) {
      MatchRow row = matchEvent(events.rows[static_cast<std::size_t>(i)], series, index, cursor);
      benchmark::DoNotOptimize(&row);
    }
  }
  state.SetItemsProcessed(state.iterations() * events.count);
}
BENCHMARK(matchEvents)->Apply(everyShape)->Unit(benchmark::kMicrosecond);

// The stream: the whole series offered record by record to the 9000
// events, as a run does while it reads the ship file, with its set-up.
void streamSeries(benchmark::State& state) {
  const ShipSeries& series = seriesFor(state);
  const EventTable& events = fullSizeEvents();
  for (auto _ : state) {
    std::optional<StreamMatcher> matcher = StreamMatcher::forEvents(events);
    for (int row = 0; row < series.count; ++row) matcher->offer(series.rows[static_cast<std::size_t>(row)]);
    matcher->flush();
    benchmark::DoNotOptimize(&matcher);
  }
  state.SetItemsProcessed(state.iterations() * series.count);
}
BENCHMARK(streamSeries)->Apply(everyShape)->Unit(benchmark::kMillisecond);

// What backs the stream's crowd limit. A record out of order is compared
// with every event in its reach; with at most crowdLimit events within
// twice the window anywhere, that is at most crowdLimit comparisons a
// record, whatever the series: the limit bounds the stream's worst case,
// a series out of order throughout, to a small multiple of the index's,
// while records in order cost the stream the same at any crowd. The
// stream cannot tell records out of order before it has taken them, so the
// rule looks at the events. The worst case for a crowd: 9000 events
// spread evenly, `crowd` of them within each twice the window, and 200000
// records spread evenly over the same days, in time order or shuffled, matched
// by the stream (the series offered as a run reads it) or by the index (the
// series stored, as a run then does instead, the index built and every
// event searched).
// Arguments: "crowd", "shuffled" 0 or 1, "index" 0 (the stream) or 1.
void crowdedEvents(benchmark::State& state) {
  const int crowd = static_cast<int>(state.range(0));
  const bool shuffled = state.range(1) != 0;
  const bool byIndex = state.range(2) != 0;
  auto events = std::make_unique<EventTable>();
  const double start = 100.0;
  const double span = eventCapacity * (2 * matchWindow / crowd);
  for (int i = 0; i < eventCapacity; ++i) {
    events->rows[static_cast<std::size_t>(events->count++)].eventDay = start + i * (span / eventCapacity);
  }
  std::vector<ShipRecord> records;
  for (int i = 0; i < shipReadLimit; ++i) {
    const double time = start + (i + 0.5) * (span / shipReadLimit);
    records.push_back({time, time, 1.0, 2.0, 3.0});
  }
  if (shuffled) std::shuffle(records.begin(), records.end(), std::mt19937_64(crowd));
  auto stored = std::make_unique<ShipSeries>();
  for (auto _ : state) {
    if (byIndex) {
      stored->count = 0;
      for (const ShipRecord& record : records) stored->rows[static_cast<std::size_t>(stored->count++)] = record;
      const ShipIndex index = buildShipIndex(*stored);
      MatchCursor cursor;
      for (int i = 0; i < events->count; ++i) {
        MatchRow row = matchEvent(events->rows[static_cast<std::size_t>(i)], *stored, index, cursor);
        benchmark::DoNotOptimize(&row);
      }
    } else {
      std::optional<StreamMatcher> matcher = StreamMatcher::forEvents(*events);
      for (const ShipRecord& record : records) matcher->offer(record);
      matcher->flush();
      benchmark::DoNotOptimize(&matcher);
    }
  }
  state.counters["streams"] = StreamMatcher::forEvents(*events)->streams() ? 1 : 0;
}
BENCHMARK(crowdedEvents)
    ->ArgNames({"crowd", "shuffled", "index"})
    ->ArgsProduct({{8, 16, 32, 64, 128, 256, 1024}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Every event searched from scratch, as for events in no particular order.
void matchEventsWithoutCursor(benchmark::State& state) {
  const ShipSeries& series = seriesFor(state);
  const EventTable& events = fullSizeEvents();
  const ShipIndex index = buildShipIndex(series);
  for (auto _ : state) {
    for (int i = 0; i < events.count; ++i) {
      MatchRow row = matchEvent(events.rows[static_cast<std::size_t>(i)], series, index);
      benchmark::DoNotOptimize(&row);
    }
  }
  state.SetItemsProcessed(state.iterations() * events.count);
}
BENCHMARK(matchEventsWithoutCursor)->Apply(everyShape)->Unit(benchmark::kMicrosecond);

// The literal scan of the whole series per event, on every 100th event
// (a full table would take seconds): events per second to compare.
void matchEventsByFullScan(benchmark::State& state) {
  const ShipSeries& series = fullSizeSeries();
  const EventTable& events = fullSizeEvents();
  std::int64_t matched = 0;
  for (auto _ : state) {
    for (int i = 0; i < events.count; i += 100) {
      MatchRow row = fullScanMatch(events.rows[static_cast<std::size_t>(i)], series);
      benchmark::DoNotOptimize(&row);
      ++matched;
    }
  }
  state.SetItemsProcessed(matched);
}
BENCHMARK(matchEventsByFullScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shipmatch::bench
