// The match result file: one fixed-column line per event.
#pragma once

namespace shipmatch {

struct TextRecordFile;
struct MatchRow;

// Writes `row` as one 45-character record through the result line format.
void writeMatchRow(TextRecordFile& file, const MatchRow& row);

}  // namespace shipmatch
