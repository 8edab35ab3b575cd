// The interrupt key, the break key and the closing of the terminal end the run.
#pragma once

namespace shipmatch {

// Installs the handler that writes the console event line, closes every
// connected unit and exits with 0, 1 or 2.
void installConsoleEvents();

}  // namespace shipmatch
