#include "recordio/TextRecordFile.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "recordio/Condition.h"
#include "platform/Process.h"
#include "recordio/Diagnostic.h"

namespace shipmatch {

namespace {

constexpr std::size_t nameLimit = 256;
constexpr char lineFeed = '\n';
constexpr char carriageReturn = '\r';
constexpr char endOfFileMark = 0x1A;  // Ctrl-Z

std::array<TextRecordFile, unitLimit> unitTable;

// What the console event handler may see of the table: per unit the handle
// plus one, 0 for a free unit. Zero-initialised, lock-free, so a signal
// handler can take handles out of it with exchange.
std::array<std::atomic<int>, unitLimit> signalView{};

void checkUnitNumber(int unit) {
  if (unit < 0 || unit >= unitLimit) {
    std::abort();  // unit numbers are constants of the program
  }
}

void resetUnit(int unit) {
  TextRecordFile& file = unitTable[static_cast<std::size_t>(unit)];
  file = TextRecordFile{};
  file.unit = unit;
}

// Disconnects the unit and gives the handle's close result (0 or errno).
int disconnect(int unit) noexcept {
  TextRecordFile& file = unitTable[static_cast<std::size_t>(unit)];
  // Out of the signal view first, so the handler never closes it twice.
  signalView[static_cast<std::size_t>(unit)].store(0);
  const int code = platform::closeFile(file.handle);
  file.handle = platform::invalidHandle;
  return code;
}

// Doubles the read-ahead buffer, keeping its bytes.
void growBuffer(TextRecordFile& file) {
  const std::size_t capacity = file.capacity * 2;
  std::unique_ptr<char[]> larger;
  try {
    larger.reset(new char[capacity + readSlack]);
  } catch (const std::bad_alloc&) {
    failUnit(message::inputRecordTooLong, file);
  }
  std::memcpy(larger.get(), file.buffer.get(), file.bytesLeft);
  file.buffer = std::move(larger);
  file.capacity = capacity;
}

// Finds the next line in the buffer, reading more as needed; gives false at
// the end of the file. The line is [start, end), its LF not included.
bool nextLine(TextRecordFile& file, std::size_t& start, std::size_t& end) {
  if (file.bytesLeft > 0) {
    const char* base = file.buffer.get();
    if (const void* found = std::memchr(base + file.nextByte, lineFeed, file.bytesLeft)) {
      start = file.nextByte;
      end = static_cast<std::size_t>(static_cast<const char*>(found) - base);
      file.bytesLeft -= end + 1 - file.nextByte;
      file.nextByte = end + 1;
      return true;
    }
  }
  if (file.fileEnded) {
    if (file.bytesLeft == 0) {
      return false;
    }
    // The last line of the file, without an LF.
    start = file.nextByte;
    end = file.nextByte + file.bytesLeft;
    file.nextByte = end;
    file.bytesLeft = 0;
    return true;
  }

  if (file.nextByte > 0) {
    std::memmove(file.buffer.get(), file.buffer.get() + file.nextByte, file.bytesLeft);
    file.nextByte = 0;
  }
  for (;;) {
    if (file.bytesLeft == file.capacity) {
      growBuffer(file);
    }
    char* base = file.buffer.get();
    const long got = platform::readBlock(file.handle, base + file.bytesLeft, file.capacity - file.bytesLeft);
    if (got < 0) {
      file.osError = static_cast<int>(-got);
      failUnit(message::readError, file);
    }
    if (got == 0) {
      file.fileEnded = true;
      if (file.bytesLeft == 0) {
        return false;
      }
      start = 0;
      end = file.bytesLeft;
      file.nextByte = end;
      file.bytesLeft = 0;
      return true;
    }
    // A short read does not end the line: only LF or the end of the file
    // does, so pipes and devices that deliver a line in pieces read whole.
    const std::size_t scanFrom = file.bytesLeft;
    file.bytesLeft += static_cast<std::size_t>(got);
    if (const void* found = std::memchr(base + scanFrom, lineFeed, static_cast<std::size_t>(got))) {
      start = 0;
      end = static_cast<std::size_t>(static_cast<const char*>(found) - base);
      file.nextByte = end + 1;
      file.bytesLeft -= end + 1;
      return true;
    }
  }
}

}  // namespace

TextRecordFile& unitFile(int unit) {
  checkUnitNumber(unit);
  return unitTable[static_cast<std::size_t>(unit)];
}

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

int openUnit(int unit, std::string_view name, bool errorBranch) {
  checkUnitNumber(unit);
  if (unitTable[static_cast<std::size_t>(unit)].connected()) {
    closeUnit(unit);
  }
  std::string resolved;
  try {
    const std::string cleaned = cleanUnitName(name);
    resolved = platform::absoluteName(cleaned);
  } catch (const std::bad_alloc&) {
    if (errorBranch) {
      return message::outOfMemory;
    }
    failUnit(message::outOfMemory, unit, {}, 0);
  }

  const platform::OpenOutcome opened = platform::openShared(resolved);
  if (opened.message != 0) {
    if (errorBranch) {
      return opened.message;
    }
    failUnit(opened.message, unit, resolved, opened.osError);
  }

  TextRecordFile& file = unitTable[static_cast<std::size_t>(unit)];
  resetUnit(unit);
  try {
    file.buffer.reset(new char[initialBufferSize + readSlack]);
  } catch (const std::bad_alloc&) {
    platform::closeFile(opened.handle);
    if (errorBranch) {
      return message::outOfMemory;
    }
    failUnit(message::outOfMemory, unit, resolved, 0);
  }
  file.capacity = initialBufferSize;
  file.name = std::move(resolved);
  file.handle = opened.handle;
  file.readOnly = opened.readOnly;
  file.truncatePending = opened.regularFile;
  signalView[static_cast<std::size_t>(unit)].store(opened.handle + 1);
  return 0;
}

bool readRecord(TextRecordFile& file, bool endBranch) {
  std::size_t start = 0;
  std::size_t end = 0;
  bool gotLine = nextLine(file, start, end);
  if (gotLine) {
    const char* base = file.buffer.get();
    if (end > start && base[end - 1] == carriageReturn) {
      --end;
    }
    // A line of Ctrl-Z alone marks the end of the file; the line is used up.
    gotLine = !(end - start == 1 && base[start] == endOfFileMark);
  }
  if (!gotLine) {
    file.recordStart = file.recordEnd = file.recordPos = file.nextByte;
    if (endBranch) {
      return false;
    }
    failUnit(message::endOfFile, file);
  }
  file.recordStart = start;
  file.recordEnd = end;
  file.recordPos = start;
  return true;
}

std::string readTextField(TextRecordFile& file, std::size_t width) {
  readRecord(file, false);
  const std::string_view record = file.record().substr(0, width);
  std::string field(record);
  if (file.padMode && field.size() < width) {
    field.append(width - field.size(), ' ');
  }
  file.recordPos = file.recordStart + record.size();
  return field;
}

void writeRecord(TextRecordFile& file, std::string_view record) {
  if (file.readOnly) {
    failUnit(message::writeToReadOnly, file);
  }
  file.outputRecord.assign(record);
  file.outputRecord += carriageReturn;
  file.outputRecord += lineFeed;
  if (const int code = platform::writeBlock(file.handle, file.outputRecord.data(), file.outputRecord.size())) {
    file.osError = code;
    failUnit(message::writeError, file);
  }
  if (file.truncatePending) {
    // The first record cuts off whatever the file held before the run.
    file.truncatePending = false;
    if (const int code = platform::setEndOfFile(file.handle)) {
      file.osError = code;
      failUnit(message::writeError, file);
    }
  }
}

void closeUnit(int unit) {
  checkUnitNumber(unit);
  if (!unitTable[static_cast<std::size_t>(unit)].connected()) {
    return;
  }
  const int code = disconnect(unit);
  resetUnit(unit);
  if (code != 0) {
    // The name is released with the unit, so the message cannot show it.
    failUnit(message::closeError, unit, "\"Unknown\"", code);
  }
}

[[noreturn]] void stopRun() {
  for (int unit = 0; unit < unitLimit; ++unit) {
    closeUnit(unit);
  }
  platform::exitProcess(0);
}

void closeAllUnitsQuietly() noexcept {
  for (int unit = 0; unit < unitLimit; ++unit) {
    if (unitTable[static_cast<std::size_t>(unit)].connected()) {
      disconnect(unit);
      resetUnit(unit);
    }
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
