// The state of each file a run would open, found with stat and lstat alone:
// nothing is opened, created, locked or touched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/Report.h"

namespace shipmatch::check {

// What the run would meet opening `name` (as the run is given it, before
// cleaning) from `runDirectory`.
FileFacts inspectFile(FileRole role, const std::string& runDirectory, std::string_view name);

// Notes, for each pair of files that are one and the same (same inode, or
// the same resolved name), each other's role.
void relateSameFiles(std::vector<FileFacts>& files);

}  // namespace shipmatch::check
