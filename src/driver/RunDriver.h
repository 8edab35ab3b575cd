// The run: configuration, file names, phases and the stop.
#pragma once

namespace shipmatch {

// The whole run in the current directory. Never returns: the process ends
// with status 0, or with a fatal diagnostic.
[[noreturn]] void runShipmatch();

}  // namespace shipmatch
