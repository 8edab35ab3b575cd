// Whole records of plain numbers, found and read straight from the
// read-ahead buffer with vector instructions.
#pragma once

#include <span>

#include "recordio/FreeFormReader.h"

namespace shipmatch {

struct TextRecordFile;

// Reads the next record and fills every item from it, as readValues would,
// when the vector scan mode is on and the record is the common kind: whole
// in the read-ahead buffer, at most 64 bytes with its LF, made
// only of blanks, tabs and plain numbers, with one number for each item.
// False otherwise, and the file is left as it was; the items given values
// by then get the same values again from the general read.
bool readPlainLine(TextRecordFile& file, std::span<const FreeFormItem> items);

}  // namespace shipmatch
