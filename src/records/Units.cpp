#include "records/Units.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <utility>

#include "diagnostics/Condition.h"
#include "diagnostics/OpenFailure.h"

namespace shipmatch {

namespace {

constexpr std::size_t nameLimit = 256;

std::array<RecordFile, unitLimit> unitTable;

// What the console event handler may see of the table: per unit the handle
// plus one, 0 for a free unit. Zero-initialised, lock-free, so a signal
// handler can take handles out of it with exchange.
std::array<std::atomic<int>, unitLimit> signalView{};

std::size_t checkedUnit(int unit) {
  if (unit < 0 || unit >= unitLimit) {
    std::abort();  // unit numbers are constants of the program
  }
  return static_cast<std::size_t>(unit);
}

// Disconnects the unit and gives the handle's close result (0 or errno).
[[nodiscard]] int disconnect(std::size_t unit) noexcept {
  // Out of the signal view first, so the handler never closes it twice.
  signalView[unit].store(0);
  const int code = unitTable[unit].close();
  unitTable[unit] = RecordFile{};
  return code;
}

[[nodiscard]] Failure unitFailure(int message, int unit, std::string name, int osError) {
  Failure failure;
  failure.message = message;
  failure.unit = unit;
  failure.name = std::move(name);
  failure.osError = osError;
  return failure;
}

}  // namespace

std::string cleanUnitName(std::string_view name) {
  name = name.substr(0, nameLimit);
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  name.remove_prefix(first);
  const std::size_t last = name.find_last_not_of(std::string_view(" \0", 2));
  name = name.substr(0, last + 1);
  return std::string(name.substr(0, name.find('\0')));
}

std::string resolveUnitName(const std::string& cleaned, const std::optional<std::string>& currentDirectory) {
  namespace fs = std::filesystem;
  if (cleaned.empty()) return cleaned;
  const fs::path given(cleaned);
  fs::path absolute;
  if (given.is_absolute()) {
    absolute = given;
  } else if (currentDirectory) {
    absolute = fs::path(*currentDirectory) / given;
  } else {
    return cleaned;
  }
  std::string resolved = absolute.lexically_normal().string();
  return resolved.size() >= nameLimit ? cleaned : resolved;
}

UnitName unitNameOf(std::string_view name, const std::optional<std::string>& currentDirectory) {
  const std::string cleaned = cleanUnitName(name);
  return {resolveUnitName(cleaned, currentDirectory), cleaned.find('*') != std::string::npos};
}

std::optional<Failure> openUnit(int unit, std::string_view name, platform::OpenUse use) {
  const std::size_t slot = checkedUnit(unit);
  // The run never opens a unit that is connected; were it to, the file
  // connected before is closed as closeUnit closes it.
  if (std::optional<Failure> failure = closeUnit(unit)) return failure;

  UnitName unitName;
  try {
    unitName = unitNameOf(name, platform::currentDirectory());
    if (!unitName.refused) {
      platform::OpenedFile opened;
      if (const int code = platform::openShared(unitName.resolved, use, opened)) {
        return openFailureOf(unit, code, std::move(unitName.resolved));
      }
      if (std::optional<Failure> failure = attachRecordFile(unit, opened, unitName.resolved, unitTable[slot])) {
        return failure;
      }
      signalView[slot].store(unitTable[slot].handle() + 1);
      return std::nullopt;
    }
  } catch (const std::bad_alloc&) {
    return unitFailure(message::outOfMemory, unit, {}, 0);
  }
  return unitFailure(message::badFileName, unit, std::move(unitName.resolved), 0);
}

RecordFile& unitFile(int unit) { return unitTable[checkedUnit(unit)]; }

std::optional<Failure> closeUnit(int unit) {
  const std::size_t slot = checkedUnit(unit);
  if (!unitTable[slot].connected()) return std::nullopt;
  if (const int code = disconnect(slot)) {
    // The name is released with the unit, so the message cannot show it.
    return unitFailure(message::closeError, unit, "\"Unknown\"", code);
  }
  return std::nullopt;
}

std::optional<Failure> closeAllUnits() {
  std::optional<Failure> first;
  for (int unit = 0; unit < unitLimit; ++unit) {
    std::optional<Failure> failure = closeUnit(unit);
    if (failure && !first) first = std::move(failure);
  }
  return first;
}

void closeAllUnitsQuietly() noexcept {
  for (std::size_t unit = 0; unit < unitLimit; ++unit) {
    if (unitTable[unit].connected()) static_cast<void>(disconnect(unit));
  }
}

void closeAllUnitsInSignal() noexcept {
  for (std::atomic<int>& view : signalView) {
    const int handlePlusOne = view.exchange(0);
    if (handlePlusOne != 0) {
      static_cast<void>(platform::closeFile(handlePlusOne - 1));
    }
  }
}

}  // namespace shipmatch
