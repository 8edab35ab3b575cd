/*
 * Reads "mom.inp" in three steps: it skips the title record, reads the run number and turns it
 * into a three-character run code, then reads the ship data path as a 100-character field. The
 * event and result file names are built from the run code. The ship data name is cut to the
 * trimmed length, so the code and length must be set before those names are asked for.
 */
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
  // Example: run number 7 renders as "007" through the three-digit minimum; 1000, or any negative
  // number, does not fit in three columns and gives "***".
  const std::array<FieldValue, 1> value{runNumber};
  return formatToText(runCodeItems, value, 3);
}

std::size_t trimmedLength(std::string_view text) {
  // Only spaces are trimmed, not tabs: "ab  " gives 2, and an all-blank or empty text gives 0.
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

std::string eventFileName(const RunConfig& config) { return "times" + config.runCode + ".dat"; }

std::string resultFileName(const RunConfig& config) { return "shipcr" + config.runCode + ".dat"; }

std::string_view shipDataName(const RunConfig& config) {
  return std::string_view(config.shipDataPath).substr(0, config.shipDataPathLength);
}

std::optional<Failure> skipRunConfigTitle(RecordFile& file) {
  // The title line, whatever it holds.
  if (const ReadStatus status = readValues(file, {}); status != ReadStatus::Ok) return readFailure(file, status);
  return std::nullopt;
}

std::optional<Failure> readRunNumber(RecordFile& file, RunConfig& config, ReadNotes* notes) {
  const std::array runNumber{FreeFormItem(config.runNumber)};
  const ReadStatus status = notes != nullptr ? readValues(file, runNumber, *notes) : readValues(file, runNumber);
  if (status != ReadStatus::Ok) return readFailure(file, status);
  // The run code is set only after a good read, so on failure the config keeps its previous code.
  config.runCode = runCodeText(config.runNumber);
  return std::nullopt;
}

std::optional<Failure> readShipDataPath(RecordFile& file, RunConfig& config) {
  if (const RecordStatus status = file.readTextField(shipDataPathWidth, config.shipDataPath);
      status != RecordStatus::Ok) {
    return file.failureOf(status);
  }
  // The length is worked out from the blank-padded field, so shipDataName gives the path without
  // its trailing blanks.
  config.shipDataPathLength = trimmedLength(config.shipDataPath);
  return std::nullopt;
}

std::optional<Failure> readRunConfig(RecordFile& file, RunConfig& config) {
  if (std::optional<Failure> failure = skipRunConfigTitle(file)) return failure;
  if (std::optional<Failure> failure = readRunNumber(file, config)) return failure;
  return readShipDataPath(file, config);
}

}  // namespace shipmatch
