// Free-form (list-directed) input of integers and reals from a record file.
#pragma once

#include <span>
#include <string_view>

#include "diagnostics/Failure.h"
#include "values/FreeFormItem.h"
#include "values/ReadPlans.h"
#include "values/ReaderScanMode.h"

namespace shipmatch {

class RecordFile;

enum class ReadStatus {
  Ok,
  EndOfFile,        // 24
  SyntaxError,      // 59: a value is not well formed
  ConversionError,  // 64: a well-formed value cannot be converted for its item
  ReadError,        // 39: the system failed a read
  RecordTooLong,    // 22: a record too long for memory
};

// Fills `items` in order from the file, starting on a fresh record and
// dropping the rest of the last record used. After a syntax or conversion
// error the file's position is at the start of the value at fault. The scan
// mode changes the speed only, and one the processor lacks gives way to the
// fastest it has (usableReaderScanMode); tests pass each mode it has.
// A caller reading record after record hands over the same `plans` each
// time, which keeps the fastest reading quick.
[[nodiscard]] ReadStatus readValues(RecordFile& file, std::span<const FreeFormItem> items,
                      ReaderScanMode mode = fastestReaderScanMode(), ReadPlans* plans = nullptr);

// What a read met besides plain numbers: the notations that leave items
// unchanged or read other than a person may expect. For tools that explain
// a file; the reading itself is the same.
struct ReadNotes {
  int itemsLeftUnchanged = 0;  // by a null value or after a slash
  bool nullValue = false;
  bool slash = false;
  bool logicalValue = false;   // T or F read as -1 or 0
  bool repeatCount = false;
  bool pair = false;           // a parenthesised pair
  int recordsAfterFirst = 0;   // the read went on over further records
  int recordsBeforeFirstValue = 0;  // of those, the ones passed over before the first value (blank lines)
  int itemsDealtWith = 0;      // before the read ended (fewer at an end of file or an error)
};

// readValues, noting what the read met.
[[nodiscard]] ReadStatus readValues(RecordFile& file, std::span<const FreeFormItem> items, ReadNotes& notes,
                      ReadPlans* plans = nullptr);

// The text of the value that starts `text`, as a person would quote it: up
// to the first blank, tab, comma or slash.
std::string_view valueTextAt(std::string_view text);

// What a status other than Ok means for `file`, with its place: the value's
// line and column for a malformed value, the record that was to be fetched
// for the end of the file and for read failures.
[[nodiscard]] Failure readFailure(const RecordFile& file, ReadStatus status);

}  // namespace shipmatch
