// What becomes of the result file, and whether one already there is what
// its inputs give.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "check/Report.h"
#include "prediction/UnitPrediction.h"
#include "run/RunSteps.h"

namespace shipmatch::check {

ResultFileFacts resultFileFacts(const FileFacts& file);

// The file the run would have written, when it stops before opening it.
ResultFileFacts resultBeforeItsOpen(std::vector<Finding>& out, const FileFacts& file, OutcomeKind outcome);

// The file as the run's end leaves it: `opened` is the run's open of it,
// `written` what the run wrote (`lines` lines), `eventLines` the line of
// each one's event, `eventFile` the event file's name.
struct ResultWalked {
  const UnitPrediction* opened = nullptr;
  std::string_view written;
  int lines = 0;
  std::span<const int> eventLines;
  std::string eventFile;
};
ResultFileFacts resultAtTheEnd(std::vector<Finding>& out, const FileFacts& file, const RunEnd& end,
                               OutcomeKind outcome, const ResultWalked& walked);

}  // namespace shipmatch::check
