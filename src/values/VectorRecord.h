// Whole records of plain numbers, found and read straight from the
// read-ahead buffer with vector instructions.
#pragma once

#include <span>

#include "records/RecordFile.h"
#include "values/Avx512Record.h"
#include "values/FreeFormItem.h"
#include "values/ReadPlans.h"
#include "values/ReaderScanMode.h"

namespace shipmatch {

// readVectorRecord in the Avx2 mode; call it only where that mode is
// available (readVectorRecord sees to it).
[[nodiscard]] bool readAvx2Record(RecordFile& file, std::span<const FreeFormItem> items);

// Takes the next record and fills every item from it, as readValues would,
// when `mode` is a vector mode and the record is the common kind: whole in
// the read-ahead buffer, at most 64 bytes with its LF, made only of blanks,
// tabs and plain numbers of at most 15 digits without exponents, with one
// number for each item. A mode the processor lacks gives way to the fastest
// it has (usableReaderScanMode).
// False otherwise, and the file is left as it was; the items given values by
// then get the same values again from the general read. Inline: it is tried
// before every read.
[[nodiscard]] inline bool readVectorRecord(RecordFile& file, std::span<const FreeFormItem> items, ReaderScanMode mode,
                             ReadPlans* plans = nullptr) {
  mode = usableReaderScanMode(mode);
  if (mode == ReaderScanMode::Scalar || file.buffered().empty()) return false;
  if (mode == ReaderScanMode::Avx512 && items.size() <= avx512ItemLimit) return readAvx512Record(file, items, plans);
  return readAvx2Record(file, items);
}

}  // namespace shipmatch
