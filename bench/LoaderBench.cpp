// The two loaders on the full-size run, from open to close, alone and
// telling a listener that does nothing with what it hears (what a listener
// costs the reading itself).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "BenchData.h"
#include "loading/TellingLoad.h"
#include "records/Units.h"

namespace shipmatch::bench {
namespace {

// Hears everything, keeps nothing.
class DeafListener final : public LoadObserver {};

// The load of `path` on `unit` by `plain`, or by `telling` with a listener.
template <typename Plain, typename Telling>
bool loadOnce(int unit, const std::string& path, bool listened, Plain plain, Telling telling) {
  if (openUnit(unit, path)) return false;
  DeafListener listener;
  const std::optional<Failure> failure = listened ? telling(unitFile(unit), listener).failure : plain(unitFile(unit));
  return !failure && !closeUnit(unit);
}

// Arguments: "crlf" 0 or 1, "listener" 0 (the run's load) or 1 (told).
void loadEvents(benchmark::State& state) {
  const bool crlf = state.range(0) != 0;
  const bool listened = state.range(1) != 0;
  const std::string& path = eventTimesPath(crlf);
  auto table = std::make_unique<EventTable>();
  for (auto _ : state) {
    if (!loadOnce(
            1, path, listened, [&](RecordFile& file) { return loadEventTable(file, *table); },
            [&](RecordFile& file, LoadObserver& listener) { return loadEventTableTelling(file, *table, listener); })) {
      state.SkipWithError("cannot load the event times file");
      break;
    }
    benchmark::DoNotOptimize(table->count);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fullSizeRun(crlf).eventTimes.size()));
  state.SetItemsProcessed(state.iterations() * table->count);
  state.counters["events"] = table->count;
}
BENCHMARK(loadEvents)->ArgNames({"crlf", "listener"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// Arguments: "crlf" 0 or 1, "shape", the order of the records (as
// seriesOrders lists them), which the label names, and "listener".
void loadShips(benchmark::State& state) {
  const bool crlf = state.range(0) != 0;
  const SeriesOrder order = seriesOrderArgument(state.range(1));
  const bool listened = state.range(2) != 0;
  state.SetLabel(seriesOrderName(order));
  const std::string& path = shipDataPath(crlf, order);
  auto series = std::make_unique<ShipSeries>();
  for (auto _ : state) {
    if (!loadOnce(
            2, path, listened, [&](RecordFile& file) { return loadShipSeries(file, *series); },
            [&](RecordFile& file, LoadObserver& listener) { return loadShipSeriesTelling(file, *series, listener); })) {
      state.SkipWithError("cannot load the ship data file");
      break;
    }
    benchmark::DoNotOptimize(series->count);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fullSizeRun(crlf, order).shipData.size()));
  state.SetItemsProcessed(state.iterations() * series->count);
  state.counters["stored"] = series->count;
}
BENCHMARK(loadShips)
    ->ArgNames({"crlf", "shape", "listener"})
    ->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(0, static_cast<int>(seriesOrders.size()) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A ship file of one 64 MiB line: one read, and the rest of the line skipped.
void loadOneLongLine(benchmark::State& state) {
  const bool listened = state.range(0) != 0;
  const std::string& path = oneLineShipPath(64);
  auto series = std::make_unique<ShipSeries>();
  for (auto _ : state) {
    if (!loadOnce(
            2, path, listened, [&](RecordFile& file) { return loadShipSeries(file, *series); },
            [&](RecordFile& file, LoadObserver& listener) { return loadShipSeriesTelling(file, *series, listener); })) {
      state.SkipWithError("cannot load the ship data file");
      break;
    }
    benchmark::DoNotOptimize(series->count);
  }
  state.SetBytesProcessed(state.iterations() * (std::int64_t{64} << 20));
  state.counters["stored"] = series->count;
}
BENCHMARK(loadOneLongLine)->ArgName("listener")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shipmatch::bench
