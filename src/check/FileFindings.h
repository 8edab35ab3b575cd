// What the check says about the files of a run as the run's opens met them:
// where the run stops at an open, files that are one and the same, a file
// the check does not read, a result file linked elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/Report.h"
#include "diagnostics/Failure.h"

namespace shipmatch::check {

// mom.inp's open as the run met it: false when the run ends with it before
// reading anything from it (`failure` is how the run ends then).
bool configOpenFindings(std::vector<Finding>& out, const FileFacts& file, const std::optional<Failure>& openFailure,
                        const std::optional<Failure>& failure);

// An input's open as the run met it; false when the run stops quietly there.
bool inputOpenFindings(std::vector<Finding>& out, const FileFacts& file, std::string_view what,
                       std::string_view emptyRead, bool explainName);

// Another program's lock on `file` stops the run (`runWould`): the holder
// named where the system says.
void lockedFileFinding(std::vector<Finding>& out, FindingKind kind, const FileFacts& file, std::string runWould);

// The ship data path naming mom.inp or the result file, the event file
// being the result file.
void sameFileFindings(std::vector<Finding>& out, const FileFacts& events, const FileFacts& ship,
                      const FileFacts& result);

// A pipe, a device, a pseudo-file or something else again, where the run
// would read it (or wait for it, or write into it) in a way the check
// cannot tell without doing so.
void notReadFinding(std::vector<Finding>& out, const FileFacts& file, FileState state);

// A result file that is a symbolic link out of the run directory, or to a
// file of another owner: the run would overwrite the link's target.
void linkedResultFinding(std::vector<Finding>& out, const FileFacts& file, const std::string& runDirectory);

// Whether the owner of the run directory may read `file`, by its permission
// bits: a check with more rights than the owner (root looking into a user's
// directory) must not show what the owner could not see.
bool ownerMayRead(const FileFacts& file, const std::string& runDirectory);

}  // namespace shipmatch::check
