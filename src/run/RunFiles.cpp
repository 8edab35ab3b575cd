/*
 * Gives the name each run file is opened by; only the three files after mom.inp draw theirs from
 * `config`.
 */
#include "run/RunFiles.h"

namespace shipmatch {

std::string runFileName(RunFile file, const RunConfig& config) {
  switch (file) {
    case RunFile::Config: return runConfigName;
    case RunFile::Events: return eventFileName(config);
    case RunFile::Ship: return std::string(shipDataName(config));
    case RunFile::Result: return resultFileName(config);
  }
  // Reached only for a value outside the four enumerators: an empty name.
  return {};
}

}  // namespace shipmatch
