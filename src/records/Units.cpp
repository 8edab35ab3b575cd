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
int disconnect(std::size_t unit) noexcept {
  // Out of the signal view first, so the handler never closes it twice.
  signalView[unit].store(0);
  const int code = unitTable[unit].close();
  unitTable[unit] = RecordFile{};
  return code;
}

Failure unitFailure(int message, int unit, std::string name, int osError) {
  Failure failure;
  failure.message = message;
  failure.unit = unit;
  failure.name = std::move(name);
  failure.osError = osError;
  return failure;
}

// `file` over what the open gave, with its read-ahead buffer; or the failure.
std::optional<Failure> connect(int unit, const platform::OpenedFile& opened, const std::string& resolved,
                               RecordFile& file) {
  if (opened.error != 0) {
    const OpenFailureMessage reason = openFailureMessage(opened.error);
    return unitFailure(reason.message, unit, resolved, reason.showsSystemError ? opened.error : 0);
  }
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[initialBufferSize + readSlack]);
  if (buffer) {
    try {
      file = RecordFile(unit, resolved, opened, std::move(buffer));
      return std::nullopt;
    } catch (const std::bad_alloc&) {
    }
  }
  // No memory for the buffer or for the name's copy: the handle is not the
  // file's yet.
  platform::closeFile(opened.handle);
  return unitFailure(message::outOfMemory, unit, resolved, 0);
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

std::optional<Failure> openUnit(int unit, std::string_view name) {
  const std::size_t slot = checkedUnit(unit);
  if (unitTable[slot].connected()) disconnect(slot);

  std::string cleaned;
  std::string resolved;
  try {
    cleaned = cleanUnitName(name);
    resolved = resolveUnitName(cleaned, platform::currentDirectory());
  } catch (const std::bad_alloc&) {
    return unitFailure(message::outOfMemory, unit, {}, 0);
  }
  // The asterisk is refused in the name as given, never in the directory
  // that making it absolute adds.
  if (cleaned.find('*') != std::string::npos) {
    return unitFailure(message::badFileName, unit, std::move(resolved), 0);
  }

  if (std::optional<Failure> failure = connect(unit, platform::openShared(resolved), resolved, unitTable[slot])) {
    return failure;
  }
  signalView[slot].store(unitTable[slot].handle() + 1);
  return std::nullopt;
}

std::optional<Failure> openForInspection(int unit, const std::string& resolvedName, RecordFile& file) {
  return connect(unit, platform::openForReading(resolvedName), resolvedName, file);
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
    if (unitTable[unit].connected()) disconnect(unit);
  }
}

void closeAllUnitsInSignal() noexcept {
  for (std::atomic<int>& view : signalView) {
    const int handlePlusOne = view.exchange(0);
    if (handlePlusOne != 0) {
      platform::closeFile(handlePlusOne - 1);
    }
  }
}

}  // namespace shipmatch
