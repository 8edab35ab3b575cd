#include "driver/RunDriver.h"

#include <array>
#include <memory>

#include "driver/ConsoleEvents.h"
#include "loading/EventTable.h"
#include "loading/ShipSeries.h"
#include "matching/Matcher.h"
#include "matching/ResultWriter.h"
#include "recordio/FieldFormat.h"
#include "recordio/FreeFormReader.h"
#include "recordio/TextRecordFile.h"

namespace shipmatch {
namespace {

constexpr int configUnit = 1;
constexpr int eventUnit = 1;
constexpr int shipUnit = 2;
constexpr int resultUnit = 3;

void requireValues(TextRecordFile& file, std::span<const FreeFormItem> items) {
  if (const ReadStatus status = readValues(file, items); status != ReadStatus::Ok) failRead(file, status);
}

RunConfig readRunConfig() {
  RunConfig config;
  openUnit(configUnit, "mom.inp", false);
  TextRecordFile& file = unitFile(configUnit);
  requireValues(file, {});  // the title line, whatever it holds
  const std::array runNumber{FreeFormItem(config.runNumber)};
  requireValues(file, runNumber);
  config.shipDataPath = readTextField(file, shipDataPathWidth);
  config.shipDataPathLength = trimmedLength(config.shipDataPath);
  closeUnit(configUnit);
  config.runCode = runCodeText(config.runNumber);
  return config;
}

}  // namespace

std::string runCodeText(std::int32_t runNumber) {
  const std::array<FieldValue, 1> value{runNumber};
  return formatToText(runCodeFormat, value, 3);
}

std::size_t trimmedLength(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

void runShipmatch() {
  installConsoleEvents();
  const RunConfig config = readRunConfig();
  const std::string eventFileName = "times" + config.runCode + ".dat";
  const std::string resultFileName = "shipcr" + config.runCode + ".dat";

  // Either input failing to open is the quiet stop.
  if (openUnit(eventUnit, eventFileName, true) != 0) stopRun();
  if (openUnit(shipUnit, std::string_view(config.shipDataPath).substr(0, config.shipDataPathLength), true) != 0) {
    stopRun();
  }

  // Both tables live until the process ends.
  const auto events = std::make_unique<EventTable>();
  loadEventTable(unitFile(eventUnit), *events);
  closeUnit(eventUnit);
  const auto series = std::make_unique<ShipSeries>();
  loadShipSeries(unitFile(shipUnit), *series);
  closeUnit(shipUnit);

  openUnit(resultUnit, resultFileName, false);
  if (events->count > 0) {
    const ShipIndex index = buildShipIndex(*series);
    MatchCursor cursor;
    TextRecordFile& result = unitFile(resultUnit);
    for (int row = 0; row < events->count; ++row) {
      writeMatchRow(result, matchEvent(events->rows[static_cast<std::size_t>(row)], *series, index, cursor));
    }
  }
  closeUnit(resultUnit);
  stopRun();
}

}  // namespace shipmatch
