#include "run/RunSteps.h"

#include <array>
#include <utility>

#include "diagnostics/Condition.h"
#include "matching/Matcher.h"
#include "matching/ResultWriter.h"

namespace shipmatch {
namespace {

RunEnd fatal(Failure failure) { return RunFailed{std::move(failure)}; }

// Every unit closed at the end; a close that fails is fatal after all.
RunEnd closingAll(RunFiles& files, RunEnd end) {
  if (std::optional<Failure> failure = files.closeAll()) return fatal(std::move(*failure));
  return end;
}

// One result line for each of `count` events, in order.
template <typename RowOf>
std::optional<Failure> writeResultLines(RunFiles& files, int count, RowOf rowOf) {
  std::array<char, resultLineLength> line;
  for (std::size_t row = 0; row < static_cast<std::size_t>(count); ++row) {
    if (std::optional<Failure> failure = files.write(RunFile::Result, buildResultLine(line, rowOf(row)))) {
      return failure;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Failure> readConfiguration(RunFiles& files, RunConfig& config) {
  if (std::optional<Failure> failure = files.open(RunFile::Config, runConfigName)) return failure;
  if (std::optional<Failure> failure = readRunConfig(files.input(RunFile::Config), config)) return failure;
  return files.close(RunFile::Config);
}

RunEnd runFromConfiguration(RunFiles& files, const RunConfig& config, RunTables& tables) {
  for (const RunFile input : {RunFile::Events, RunFile::Ship}) {
    if (std::optional<Failure> failure = files.open(input, runFileName(input, config))) {
      return closingAll(files, RunQuietStop{input, std::move(*failure)});
    }
  }

  tables.events = allocateEventTable();
  if (!tables.events) return fatal(outOfMemory());
  if (std::optional<Failure> failure = loadEventTable(files.input(RunFile::Events), *tables.events)) {
    return fatal(std::move(*failure));
  }
  if (std::optional<Failure> failure = files.close(RunFile::Events)) return fatal(std::move(*failure));
  const EventTable& events = *tables.events;
  tables.stream = StreamMatcher::forEvents(events);
  if (!tables.stream) return fatal(outOfMemory());
  const bool streams = tables.stream->streams();
  if (streams) {
    StreamMatcher& stream = *tables.stream;
    int& stored = tables.recordsStored;
    if (std::optional<Failure> failure =
            readShipRecords(files.input(RunFile::Ship), [&stream, &stored](const ShipRecord& record) {
              stream.offer(record);
              ++stored;
            })) {
      return fatal(std::move(*failure));
    }
    stream.flush();
  } else {
    tables.series = std::make_unique<ShipSeries>();
    if (std::optional<Failure> failure = loadShipSeries(files.input(RunFile::Ship), *tables.series)) {
      return fatal(std::move(*failure));
    }
    tables.recordsStored = tables.series->count;
  }
  if (std::optional<Failure> failure = files.close(RunFile::Ship)) return fatal(std::move(*failure));

  if (std::optional<Failure> failure = files.open(RunFile::Result, runFileName(RunFile::Result, config))) {
    return fatal(std::move(*failure));
  }
  if (events.count > 0) {
    std::optional<Failure> failure;
    if (streams) {
      const StreamMatcher& stream = *tables.stream;
      failure = writeResultLines(files, events.count,
                                 [&](std::size_t row) { return stream.matchRow(events.rows[row], row); });
    } else {
      const ShipSeries& series = *tables.series;
      const ShipIndex index = buildShipIndex(series);
      MatchCursor cursor;
      failure = writeResultLines(files, events.count,
                                 [&](std::size_t row) { return matchEvent(events.rows[row], series, index, cursor); });
    }
    if (failure) return fatal(std::move(*failure));
  }
  if (std::optional<Failure> failure = files.close(RunFile::Result)) return fatal(std::move(*failure));
  return closingAll(files, RunComplete{});
}

RunEnd walkRun(RunFiles& files, RunTables& tables) {
  RunConfig config;
  if (std::optional<Failure> failure = readConfiguration(files, config)) return fatal(std::move(*failure));
  return runFromConfiguration(files, config, tables);
}

}  // namespace shipmatch
