#include "records/Units.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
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

[[nodiscard]] Failure unitFailure(int message, int unit, std::string name, int osError) {
  Failure failure;
  failure.message = message;
  failure.unit = unit;
  failure.name = std::move(name);
  failure.osError = osError;
  return failure;
}

[[nodiscard]] Failure openFailure(int unit, int code, const std::string& resolved) {
  const OpenFailureMessage reason = openFailureMessage(code);
  return unitFailure(reason.message, unit, resolved, reason.showsSystemError ? code : 0);
}

// The name as the open takes it, in `resolved`; true when it is refused
// before the system is asked: the asterisk is refused in the name as given,
// never in the directory that making it absolute adds.
bool refusedName(std::string_view name, const std::optional<std::string>& currentDirectory, std::string& resolved) {
  const std::string cleaned = cleanUnitName(name);
  resolved = resolveUnitName(cleaned, currentDirectory);
  return cleaned.find('*') != std::string::npos;
}

// `file` over what the open gave, with its read-ahead buffer; or the failure.
[[nodiscard]] std::optional<Failure> connect(int unit, const platform::OpenedFile& opened, const std::string& resolved,
                               RecordFile& file) {
  if (opened.error != 0) return openFailure(unit, opened.error, resolved);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[initialBufferSize + readSlack]);
  if (!buffer) {
    static_cast<void>(platform::closeFile(opened.handle));
    return unitFailure(message::outOfMemory, unit, resolved, 0);
  }
  file = RecordFile(unit, resolved, opened, std::move(buffer));
  return std::nullopt;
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

std::optional<Failure> openUnit(int unit, std::string_view name, platform::OpenUse use) {
  const std::size_t slot = checkedUnit(unit);
  if (unitTable[slot].connected()) disconnect(slot);

  std::string resolved;
  try {
    if (!refusedName(name, platform::currentDirectory(), resolved)) {
      if (std::optional<Failure> failure =
              connect(unit, platform::openShared(resolved, use), resolved, unitTable[slot])) {
        return failure;
      }
      signalView[slot].store(unitTable[slot].handle() + 1);
      return std::nullopt;
    }
  } catch (const std::bad_alloc&) {
    return unitFailure(message::outOfMemory, unit, {}, 0);
  }
  return unitFailure(message::badFileName, unit, std::move(resolved), 0);
}

UnitPrediction predictUnitOpen(int unit, std::string_view name, platform::OpenUse use, const RunFolder& folder,
                               const platform::OwnFiles& own) {
  UnitPrediction prediction;
  prediction.nameRefused = refusedName(name, folder.path, prediction.resolvedName);
  if (prediction.nameRefused) {
    prediction.failure = unitFailure(message::badFileName, unit, prediction.resolvedName, 0);
    return prediction;
  }
  // A name left relative is the run's relative name: from the folder's
  // descriptor, as the run opens it from its current directory.
  prediction.open = platform::predictOpen(folder.descriptor, prediction.resolvedName, use, own);
  if (const int code = prediction.open.opened.error) {
    prediction.failure = openFailure(unit, code, prediction.resolvedName);
  }
  return prediction;
}

std::optional<Failure> readPrediction(int unit, const UnitPrediction& prediction, RecordFile& file) {
  platform::OpenedFile opened;
  opened.readOnly = true;
  if (prediction.open.created || prediction.open.createdBefore) {
    // A file the run creates reads as empty: the end of a pipe no one writes.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      opened.error = errno;
    } else {
      static_cast<void>(platform::closeFile(ends[1]));
      opened.handle = ends[0];
    }
    return connect(unit, opened, prediction.resolvedName, file);
  }
  const platform::FileHandle view = prediction.open.opened.handle;
  opened.handle = view == platform::invalidHandle ? -1 : ::dup(view);
  if (opened.handle < 0 || ::lseek(opened.handle, 0, SEEK_SET) != 0) {
    opened.error = view == platform::invalidHandle ? EBADF : errno;
    if (opened.handle >= 0) static_cast<void>(platform::closeFile(opened.handle));
    opened.handle = platform::invalidHandle;
  }
  return connect(unit, opened, prediction.resolvedName, file);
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
      static_cast<void>(platform::closeFile(handlePlusOne - 1));
    }
  }
}

}  // namespace shipmatch
