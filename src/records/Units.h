// Unit numbers and the files connected to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/Failure.h"
#include "platform/File.h"
#include "records/RecordFile.h"

namespace shipmatch {

inline constexpr int unitLimit = 8;  // unit numbers 0 to 7 can be connected

// The name as an open uses it: at most the first 256 characters, leading
// blanks dropped, then trailing blanks and NULs; a NUL still inside ends it.
std::string cleanUnitName(std::string_view name);

// The name diagnostics show and the platform is given: the cleaned name made
// absolute against `currentDirectory` and normalised lexically (symbolic
// links are not followed), or the cleaned name itself when that form needs
// 256 characters or more or there is no current directory.
std::string resolveUnitName(const std::string& cleaned, const std::optional<std::string>& currentDirectory);

// The name an open of `name` uses, and whether the open refuses it before
// the system is asked: an asterisk in the name as given (message 43), never
// in the directory that making it absolute adds.
struct UnitName {
  std::string resolved;
  bool refused = false;
};
UnitName unitNameOf(std::string_view name, const std::optional<std::string>& currentDirectory);

// Connects `unit` to the file `name` (blank padded, at most 256 characters
// used): used if it exists, created empty if not, for reading and writing
// (reading only when writing is refused), locked against other writers; a
// FIFO or pipe for `use` alone. Gives the failure (29, 9, 42, 43, 30 or 41)
// and leaves the unit free.
[[nodiscard]] std::optional<Failure> openUnit(int unit, std::string_view name,
                                             platform::OpenUse use = platform::OpenUse::Read);

// The connected file of `unit`. The unit must be connected.
RecordFile& unitFile(int unit);

// Closes the unit's file, which stays on disk. A free unit is left alone.
// Gives the failure (28; the name is gone with the unit by then).
[[nodiscard]] std::optional<Failure> closeUnit(int unit);

// Closes every connected unit; gives the first failure.
[[nodiscard]] std::optional<Failure> closeAllUnits();

// For a fatal failure on its way out: closes every connected unit, ignoring
// failures, so that the condition being reported stays the exit status.
void closeAllUnitsQuietly() noexcept;

// For the console event handler, in signal context: closes the handle of
// every connected unit with close(2) and nothing else.
void closeAllUnitsInSignal() noexcept;

}  // namespace shipmatch
