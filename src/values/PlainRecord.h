// The common record, read without the general grammar.
#pragma once

#include <span>

#include "values/FreeFormItem.h"

namespace shipmatch {

class RecordFile;

// Fills every item from the file's current record, just fetched, when every
// item's value is a plain number in it, after blanks or tabs, ending at a
// blank, a tab or the end of the record; the position then follows the last
// value. False as soon as the record holds anything else (a separator, a
// repeat count, a value in a later record, a text too long for the short
// conversion...), with the position untouched: the items given values by
// then get the same values again when the general grammar reads the record
// from its start, since it finds the same texts and converts them as exactly.
[[nodiscard]] bool readPlainRecord(RecordFile& file, std::span<const FreeFormItem> items);

}  // namespace shipmatch
