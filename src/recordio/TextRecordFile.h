// Text files connected to unit numbers, read and written a record at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/File.h"

namespace shipmatch {

enum class BlankMode { Ignore, Zero };

// One connected unit. Input records are lines ending at LF (a CR just before
// the LF dropped); output records are written followed by CR LF.
struct TextRecordFile {
  int unit = 0;
  std::string name;  // the resolved name, shown in diagnostics
  platform::FileHandle handle = platform::invalidHandle;
  bool readOnly = false;
  bool truncatePending = false;
  std::unique_ptr<char[]> buffer;  // read-ahead, capacity plus readSlack; doubles for long records
  std::size_t capacity = 0;
  std::size_t nextByte = 0;
  std::size_t bytesLeft = 0;
  std::size_t recordStart = 0;
  std::size_t recordEnd = 0;
  std::size_t recordPos = 0;
  bool fileEnded = false;  // the platform has reported the end; no more reads
  BlankMode blankMode = BlankMode::Ignore;
  bool padMode = true;
  int osError = 0;
  std::string outputRecord;  // record and line end of the write under way; reused

  bool connected() const { return handle != platform::invalidHandle; }
  std::string_view record() const { return {buffer.get() + recordStart, recordEnd - recordStart}; }
};

// The first block read; a record longer than the buffer doubles it. The
// size only sets how much each platform read asks for: records are the same
// whatever it is.
inline constexpr std::size_t initialBufferSize = 65536;
// Bytes allocated past the capacity and never filled: the reader's wide
// loads may start near the last byte read and run on past it.
inline constexpr std::size_t readSlack = 128;
inline constexpr int unitLimit = 8;  // unit numbers 0 to 7 can be connected

// The connected file of `unit`. The unit must be connected.
TextRecordFile& unitFile(int unit);

// The name as an open uses it: at most the first 256 characters, leading
// blanks dropped, then trailing blanks and NULs; a NUL still inside ends it.
std::string cleanUnitName(std::string_view name);

// Connects `unit` to the file `name` (blank padded, at most 256 characters
// used). Gives 0 on success; on failure gives the message number when
// `errorBranch` is set and issues the fatal diagnostic otherwise.
int openUnit(int unit, std::string_view name, bool errorBranch);

// Makes the next line the current record. Gives false at the end of the
// file when `endBranch` is set; without it the end of the file is fatal 24.
bool readRecord(TextRecordFile& file, bool endBranch);

// The next record as exactly `width` characters, blank padded or cut.
std::string readTextField(TextRecordFile& file, std::size_t width);

// Writes `record` followed by CR LF with one write; the first record on a
// regular file cuts the file after itself.
void writeRecord(TextRecordFile& file, std::string_view record);

// Closes the unit's file, which stays on disk. A free unit is left alone.
void closeUnit(int unit);

// The plain stop: closes every connected unit and exits with status 0.
[[noreturn]] void stopRun();

// For the fatal diagnostic: closes every connected unit, ignoring failures,
// so that the condition being reported stays the exit status.
void closeAllUnitsQuietly() noexcept;

// For the console event handler, in signal context: closes the handle of
// every connected unit with close(2) and nothing else.
void closeAllUnitsInSignal() noexcept;

}  // namespace shipmatch
