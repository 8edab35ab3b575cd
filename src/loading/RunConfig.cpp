#include "loading/RunConfig.h"

#include <array>

#include "fields/FieldFormat.h"
#include "records/RecordFile.h"
#include "values/FreeFormReader.h"

namespace shipmatch {

namespace {

// The run code: the run number in three columns, at least three digits.
constexpr FormatItem runCodeItems[] = {integerField(3, 3)};

}  // namespace

std::string runCodeText(std::int32_t runNumber) {
  const std::array<FieldValue, 1> value{runNumber};
  return formatToText(runCodeItems, value, 3);
}

std::size_t trimmedLength(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

std::string eventFileName(const RunConfig& config) { return "times" + config.runCode + ".dat"; }

std::string resultFileName(const RunConfig& config) { return "shipcr" + config.runCode + ".dat"; }

std::string_view shipDataName(const RunConfig& config) {
  return std::string_view(config.shipDataPath).substr(0, config.shipDataPathLength);
}

std::optional<Failure> readRunConfig(RecordFile& file, RunConfig& config) {
  // The title line, whatever it holds.
  if (const ReadStatus status = readValues(file, {}); status != ReadStatus::Ok) return readFailure(file, status);
  const std::array runNumber{FreeFormItem(config.runNumber)};
  if (const ReadStatus status = readValues(file, runNumber); status != ReadStatus::Ok) {
    return readFailure(file, status);
  }
  if (const RecordStatus status = file.readTextField(shipDataPathWidth, config.shipDataPath);
      status != RecordStatus::Ok) {
    return file.failureOf(status);
  }
  config.shipDataPathLength = trimmedLength(config.shipDataPath);
  config.runCode = runCodeText(config.runNumber);
  return std::nullopt;
}

}  // namespace shipmatch
