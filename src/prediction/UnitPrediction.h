// What opening a unit would do, told without connecting, creating, changing
// or locking anything: for a program that explains a run before it happens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/Failure.h"
#include "platform/File.h"
#include "prediction/OpenPrediction.h"
#include "records/RecordFile.h"

namespace shipmatch {

// What openUnit(unit, name, use) would do.
struct UnitPrediction {
  std::string resolvedName;        // the name diagnostics would show
  std::optional<Failure> failure;  // the failure openUnit would give
  bool nameRefused = false;        // refused before the system was asked
  PredictedOpen open;              // what the system would do, when asked
};

// The folder a run works in, as a prediction takes it: a descriptor, and its
// path when it can be had (names are resolved against it as the run's
// current directory).
struct RunFolder {
  int descriptor = -1;
  std::optional<std::string> path;
};

// Predicts openUnit with `folder` as the current directory and `own` what
// the program holds already. A regular file that exists comes with a read
// view, closed with the prediction.
[[nodiscard]] UnitPrediction predictUnitOpen(int unit, std::string_view name, platform::OpenUse use,
                                             const RunFolder& folder, const OwnFiles& own);

// `file` reading the predicted file from its start, through a view of its
// own: what the unit would read (nothing, from a file the open would
// create). Gives the failure when the file cannot be read so (it is no
// regular file, or memory is short).
[[nodiscard]] std::optional<Failure> readPrediction(int unit, const UnitPrediction& prediction, RecordFile& file);

}  // namespace shipmatch
