// The two loaders on the full-size run, from open to close.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "BenchData.h"
#include "records/Units.h"

namespace shipmatch::bench {
namespace {

void loadEvents(benchmark::State& state) {
  const bool crlf = state.range(0) != 0;
  const std::string& path = eventTimesPath(crlf);
  auto table = std::make_unique<EventTable>();
  for (auto _ : state) {
    if (openUnit(1, path) || loadEventTable(unitFile(1), *table) || closeUnit(1)) {
      state.SkipWithError("cannot load the event times file");
      break;
    }
    benchmark::DoNotOptimize(table->count);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fullSizeRun(crlf).eventTimes.size()));
  state.SetItemsProcessed(state.iterations() * table->count);
  state.counters["events"] = table->count;
}
BENCHMARK(loadEvents)->ArgName("crlf")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arguments: "crlf" 0 or 1, and "shape", the order of the records (as
// seriesOrders lists them), which the label names.
void loadShips(benchmark::State& state) {
  const bool crlf = state.range(0) != 0;
  const SeriesOrder order = seriesOrderArgument(state.range(1));
  state.SetLabel(seriesOrderName(order));
  const std::string& path = shipDataPath(crlf, order);
  auto series = std::make_unique<ShipSeries>();
  for (auto _ : state) {
    if (openUnit(2, path) || loadShipSeries(unitFile(2), *series) || closeUnit(2)) {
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
    ->ArgNames({"crlf", "shape"})
    ->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(0, static_cast<int>(seriesOrders.size()) - 1, 1)})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shipmatch::bench
