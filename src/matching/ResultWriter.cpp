#include "matching/ResultWriter.h"

#include "matching/MatchRow.h"
#include "recordio/FieldFormat.h"

namespace shipmatch {

void writeMatchRow(TextRecordFile& file, const MatchRow& row) {
  // The measured values go out in the order scaled, secondary, primary,
  // which is not their column order in the ship data file.
  const FieldValue values[] = {
      row.tag,         row.hour,           row.minute,       row.second,
      row.scaledValue, row.secondaryValue, row.primaryValue, row.primaryOffset,
  };
  writeFormattedRecord(file, resultLineLayout, values);
}

}  // namespace shipmatch
