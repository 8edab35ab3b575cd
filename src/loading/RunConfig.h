// The run configuration file, "mom.inp", and the names the run derives from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/Failure.h"
#include "values/FreeFormReader.h"

namespace shipmatch {

class RecordFile;

inline constexpr std::size_t shipDataPathWidth = 100;
inline constexpr char runConfigName[] = "mom.inp";

struct RunConfig {
  std::int32_t runNumber = 0;
  std::string runCode;       // exactly 3 characters
  std::string shipDataPath;  // exactly 100 characters, blank padded
  std::size_t shipDataPathLength = 0;
};

// The run number as three characters: 000 to 999, else three asterisks.
std::string runCodeText(std::int32_t runNumber);

// Position of the last character that is not a space (0 when all are).
std::size_t trimmedLength(std::string_view text);

// "times" + run code + ".dat" and "shipcr" + run code + ".dat".
std::string eventFileName(const RunConfig& config);
std::string resultFileName(const RunConfig& config);
// The ship data path as the run opens it: without its trailing blanks.
std::string_view shipDataName(const RunConfig& config);

// Reads the configuration from `file`, positioned at its start: the first
// record is skipped, the run number is the first value from the second on,
// the path is the record after the one the number was found in. Gives the
// failure of a read (end of file, a malformed or unconvertible number).
[[nodiscard]] std::optional<Failure> readRunConfig(RecordFile& file, RunConfig& config);

// The three reads readRunConfig makes, one after the other, for a caller
// that looks at the file between them.
[[nodiscard]] std::optional<Failure> skipRunConfigTitle(RecordFile& file);
// The run number and its run code; with `notes`, what the read met.
[[nodiscard]] std::optional<Failure> readRunNumber(RecordFile& file, RunConfig& config, ReadNotes* notes = nullptr);
// The path record as the 100-character field; the record stays the file's
// current one, whole.
[[nodiscard]] std::optional<Failure> readShipDataPath(RecordFile& file, RunConfig& config);

}  // namespace shipmatch
