// Rendering of fixed-point fields and of whole result lines.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchData.h"
#include "matching/Matcher.h"
#include "matching/ResultWriter.h"
#include "fields/FieldFormat.h"
#include "records/Units.h"

namespace shipmatch::bench {
namespace {

// The rows of the full-size run: what a real run renders.
const std::vector<MatchRow>& fullSizeRows() {
  // Every event is matched in table order through one shared cursor, as a run matches them. The
  // rows are built once for all the benchmarks.
  static const std::vector<MatchRow> rows = [] {
    const ShipSeries& series = fullSizeSeries();
    const EventTable& events = fullSizeEvents();
    const ShipIndex index = buildShipIndex(series);
    MatchCursor cursor;
    std::vector<MatchRow> matched;
    matched.reserve(static_cast<std::size_t>(events.count));
    for (int i = 0; i < events.count; ++i) {
      matched.push_back(matchEvent(events.rows[static_cast<std::size_t>(i)], series, index, cursor));
    }
    return matched;
  }();
  return rows;
}

// The three values and the offset of every row, in line order.
const std::vector<double>& fullSizeFieldValues() {
  // Each row contributes four values in this order: scaledValue, secondaryValue, primaryValue,
  // primaryOffset.
  static const std::vector<double> values = [] {
    std::vector<double> all;
    for (const MatchRow& row : fullSizeRows()) {
      all.insert(all.end(), {row.scaledValue, row.secondaryValue, row.primaryValue, row.primaryOffset});
    }
    return all;
  }();
  return values;
}

void renderFixedFields(benchmark::State& state) {
  const std::vector<double>& values = fullSizeFieldValues();
  // One 8-byte buffer is reused for every value, with 4 decimals. renderFixedFieldStrings passes
  // the same width and decimals explicitly.
  std::array<char, 8> field{};
  for (auto _ : state) {
    for (double value : values) {
      renderFixedFieldInto(field, value, 4);
      // Keeps each render from being dropped as unused work.
      benchmark::DoNotOptimize(field.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(renderFixedFields)->Unit(benchmark::kMicrosecond);

void renderFixedFieldStrings(benchmark::State& state) {
  const std::vector<double>& values = fullSizeFieldValues();
  for (auto _ : state) {
    for (double value : values) {
      // The same field as a new std::string per value, so this benchmark also measures the
      // allocation cost.
      std::string field = renderFixedField(value, 8, 4);
      benchmark::DoNotOptimize(field.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(renderFixedFieldStrings)->Unit(benchmark::kMicrosecond);

// A result line built in place, as writeMatchRow builds it before writing.
void buildResultLines(benchmark::State& state) {
  const std::vector<MatchRow>& rows = fullSizeRows();
  // Left uninitialized because buildResultLine fills it for each row.
  std::array<char, resultLineLength> line;
  for (auto _ : state) {
    for (const MatchRow& row : rows) {
      benchmark::DoNotOptimize(buildResultLine(line, row));
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(buildResultLines)->Unit(benchmark::kMicrosecond);

// writeMatchRow itself, one record and one write a row, to /dev/null.
void writeResultLines(benchmark::State& state) {
  const std::vector<MatchRow>& rows = fullSizeRows();
  // Unit 3 is separate from the loaders' units 1 and 2. A nonzero result means the open failed.
  if (openUnit(3, "/dev/null")) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  RecordFile& file = unitFile(3);
  for (auto _ : state) {
    for (const MatchRow& row : rows) benchmark::DoNotOptimize(writeMatchRow(file, row));
  }
  // The close result is discarded because it does not affect the timing.
  static_cast<void>(closeUnit(3));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}
BENCHMARK(writeResultLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shipmatch::bench
