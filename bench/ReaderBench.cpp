// The free-form value reader on ship data: five reals a record, the whole
// file, in each scan mode this processor has (2 is the fastest, the mode the
// program uses where it exists).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "BenchData.h"
#include "records/Units.h"
#include "values/FreeFormReader.h"
#include "values/ReaderScanMode.h"

namespace shipmatch::bench {
namespace {

void readShipValues(benchmark::State& state) {
  const bool crlf = state.range(0) != 0;
  const auto mode = static_cast<ReaderScanMode>(state.range(1));
  if (!readerScanModeAvailable(mode)) {
    state.SkipWithError("this processor lacks the scan mode");
    return;
  }
  const std::string& path = shipDataPath(crlf);
  const std::size_t bytes = fullSizeRun(crlf).shipData.size();
  std::array<double, 5> column{};
  const std::array items{FreeFormItem(column[0]), FreeFormItem(column[1]), FreeFormItem(column[2]),
                         FreeFormItem(column[3]), FreeFormItem(column[4])};
  std::int64_t records = 0;
  ReadPlans plans;  // kept from file to file: the shapes are the same
  for (auto _ : state) {
    if (openUnit(2, path)) {
      state.SkipWithError("cannot open the ship data file");
      break;
    }
    RecordFile& file = unitFile(2);
    ReadStatus status;
    while ((status = readValues(file, items, mode, &plans)) == ReadStatus::Ok) {
      benchmark::DoNotOptimize(column.data());
      ++records;
    }
    static_cast<void>(closeUnit(2));
    if (status != ReadStatus::EndOfFile) {
      state.SkipWithError("the ship data file did not read to its end");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(records);
}
BENCHMARK(readShipValues)
    ->ArgNames({"crlf", "mode"})
    ->ArgsProduct({{0, 1},
                   {static_cast<int>(ReaderScanMode::Scalar), static_cast<int>(ReaderScanMode::Avx2),
                    static_cast<int>(ReaderScanMode::Avx512)}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shipmatch::bench
