// A listener to the run's steps, told in the run's own order what the run
// does: each open and its outcome, what the loaders read (LoadObserver),
// each event's match (MatchObserver), each close. How the run ended is what
// walkRun returns. shipmatch sets none and pays nothing for it;
// shipmatch-check is one, and never reads, loads or matches on its own.
#pragma once

#include <optional>
#include <string_view>

#include "diagnostics/Failure.h"
#include "loading/LoadObserver.h"
#include "matching/MatchObserver.h"
#include "run/RunFiles.h"

namespace shipmatch {

class RunObserver : public LoadObserver, public MatchObserver {
 public:
  // The open of `file` under `name` (runFileName), and its failure if it
  // failed: told for every open the run makes, in its order.
  virtual void fileOpened(RunFile /*file*/, std::string_view /*name*/, const std::optional<Failure>& /*failure*/) {}
  // `file` closed by the run's steps: after reading it, or when a quiet stop
  // closes what is open. A close that fails ends the run with its failure.
  // On a fatal end the program closes what is left without telling.
  virtual void fileClosed(RunFile /*file*/) {}
};

}  // namespace shipmatch
