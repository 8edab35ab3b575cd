/*
 * Serves RunFiles from the unit table: each call maps its file to that file's unit through unitOf
 * and hands over to the unit functions.
 */
#include "run/UnitTableFiles.h"

#include "records/Units.h"

namespace shipmatch {

std::optional<Failure> UnitTableFiles::open(RunFile file, std::string_view name) {
  // useOf makes the result file an open for writing and the others opens for reading.
  return openUnit(unitOf(file), name, useOf(file));
}

RecordFile& UnitTableFiles::input(RunFile file) noexcept { return unitFile(unitOf(file)); }

std::optional<Failure> UnitTableFiles::write(RunFile file, std::string_view record) {
  // The unit must be connected; the result file is opened before any write.
  return unitFile(unitOf(file)).writeRecord(record);
}

std::optional<Failure> UnitTableFiles::close(RunFile file) noexcept { return closeUnit(unitOf(file)); }

std::optional<Failure> UnitTableFiles::closeAll() noexcept { return closeAllUnits(); }

}  // namespace shipmatch
