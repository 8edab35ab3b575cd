// The free-form value reader on ship data: five reals a record, the whole file.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "BenchData.h"
#include "records/Units.h"
#include "values/FreeFormReader.h"

namespace shipmatch::bench {
namespace {

void readShipValues(benchmark::State& state) {
  const bool crlf = state.range(0) != 0;
  const std::string& path = shipDataPath(crlf);
  const std::size_t bytes = fullSizeRun(crlf).shipData.size();
  std::array<double, 5> column{};
  const std::array items{FreeFormItem(column[0]), FreeFormItem(column[1]), FreeFormItem(column[2]),
                         FreeFormItem(column[3]), FreeFormItem(column[4])};
  std::int64_t records = 0;
  for (auto _ : state) {
    if (openUnit(2, path)) {
      state.SkipWithError("cannot open the ship data file");
      break;
    }
    RecordFile& file = unitFile(2);
    ReadStatus status;
    while ((status = readValues(file, items)) == ReadStatus::Ok) {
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
BENCHMARK(readShipValues)->ArgName("crlf")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shipmatch::bench
