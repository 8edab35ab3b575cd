#include "run/RunSteps.h"

#include <array>
#include <utility>

#include "matching/Matcher.h"
#include "matching/ResultWriter.h"

namespace shipmatch {
namespace {

RunEnd fatal(Failure failure) { return RunEnd{RunEnd::Kind::Fatal, RunFile::Config, std::move(failure)}; }

// Every unit closed at the end; a close that fails is fatal after all.
RunEnd closingAll(RunFiles& files, RunEnd end) {
  if (std::optional<Failure> failure = files.closeAll()) return fatal(std::move(*failure));
  return end;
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
      return closingAll(files, RunEnd{RunEnd::Kind::QuietStop, input, std::move(failure)});
    }
  }

  tables.events = std::make_unique<EventTable>();
  if (std::optional<Failure> failure = loadEventTable(files.input(RunFile::Events), *tables.events)) {
    return fatal(std::move(*failure));
  }
  if (std::optional<Failure> failure = files.close(RunFile::Events)) return fatal(std::move(*failure));
  tables.series = std::make_unique<ShipSeries>();
  if (std::optional<Failure> failure = loadShipSeries(files.input(RunFile::Ship), *tables.series)) {
    return fatal(std::move(*failure));
  }
  if (std::optional<Failure> failure = files.close(RunFile::Ship)) return fatal(std::move(*failure));

  if (std::optional<Failure> failure = files.open(RunFile::Result, runFileName(RunFile::Result, config))) {
    return fatal(std::move(*failure));
  }
  const EventTable& events = *tables.events;
  if (events.count > 0) {
    const ShipSeries& series = *tables.series;
    const ShipIndex index = buildShipIndex(series);
    MatchCursor cursor;
    std::array<char, resultLineLength> line;
    for (int row = 0; row < events.count; ++row) {
      const MatchRow match = matchEvent(events.rows[static_cast<std::size_t>(row)], series, index, cursor);
      if (std::optional<Failure> failure = files.write(RunFile::Result, buildResultLine(line, match))) {
        return fatal(std::move(*failure));
      }
    }
  }
  if (std::optional<Failure> failure = files.close(RunFile::Result)) return fatal(std::move(*failure));
  return closingAll(files, RunEnd{});
}

RunEnd walkRun(RunFiles& files, RunTables& tables) {
  RunConfig config;
  if (std::optional<Failure> failure = readConfiguration(files, config)) return fatal(std::move(*failure));
  return runFromConfiguration(files, config, tables);
}

}  // namespace shipmatch
