// A listener to the run's steps, told in the run's own order what the run
// does: each open and its outcome, what the loaders read, each event's
// match, and how the run ended. shipmatch sets none and pays nothing for it;
// shipmatch-check is one, and never reads, loads or matches on its own.
#pragma once

#include <optional>
#include <string_view>

#include "diagnostics/Failure.h"
#include "loading/LoadObserver.h"
#include "matching/MatchObserver.h"
#include "run/RunFiles.h"

namespace shipmatch {

struct RunComplete;
struct RunQuietStop;
struct RunFailed;

class RunObserver : public LoadObserver, public MatchObserver {
 public:
  // The open of `file` under `name`, and its failure if it failed.
  virtual void fileOpened(RunFile /*file*/, std::string_view /*name*/, const std::optional<Failure>& /*failure*/) {}
  virtual void fileClosed(RunFile /*file*/) {}
};

}  // namespace shipmatch
