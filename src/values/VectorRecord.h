// Whole records of plain numbers, found and read straight from the
// read-ahead buffer with vector instructions.
#pragma once

#include <span>

#include "values/FreeFormReader.h"
#include "values/ReaderScanMode.h"

namespace shipmatch {

class RecordFile;

// Takes the next record and fills every item from it, as readValues would,
// when `mode` is a vector mode and the record is the common kind: whole in
// the read-ahead buffer, at most 64 bytes with its LF, made only of blanks,
// tabs and plain numbers of at most 15 digits without exponents, with one
// number for each item.
// False otherwise, and the file is left as it was; the items given values by
// then get the same values again from the general read.
bool readVectorRecord(RecordFile& file, std::span<const FreeFormItem> items, ReaderScanMode mode);

}  // namespace shipmatch
