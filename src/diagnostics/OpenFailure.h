// How the system's reasons for a failed open fall into the program's messages.
#pragma once

#include <string>

#include "diagnostics/Failure.h"

namespace shipmatch {

struct OpenFailureMessage {
  int message = 0;
  // Only a reason the message table does not name shows the system's own
  // text first.
  bool showsSystemError = false;
};

// The message for an errno of opening a file (29, 9, 42, 43 or 30).
OpenFailureMessage openFailureMessage(int systemError);

// The failure of opening `name` as `unit` for that errno.
[[nodiscard]] Failure openFailureOf(int unit, int systemError, std::string name);

}  // namespace shipmatch
