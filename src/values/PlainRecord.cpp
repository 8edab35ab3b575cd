/*
 * Reads each item as a plain number from the current record, writing targets as it goes and moving
 * the file position only once every item succeeds; any other text returns false.
 */
#include "values/PlainRecord.h"

#include <string_view>

#include "records/RecordFile.h"
#include "values/NumericText.h"
#include "values/PlainNumber.h"

namespace shipmatch {

bool readPlainRecord(RecordFile& file, std::span<const FreeFormItem> items) {
  const std::string_view record = file.record();
  const char* p = record.data();
  const char* const end = p + record.size();
  for (const FreeFormItem& item : items) {
    while (p != end && isBlank(*p)) ++p;
    if (p == end) return false;  // the value would come from a later record
    PlainNumber number;
    const char* const after = scanPlainNumber(p, end, number);
    // A number must end at a blank, a tab or the record's end: "12,3" stops at the comma, so it is
    // declined.
    if (after == nullptr || (after != end && !isBlank(*after))) return false;
    if (item.kind == FreeFormItem::Kind::Double) {
      if (!plainToDouble(number, *static_cast<double*>(item.target))) return false;
    } else {
      if (!plainToInt32(number, *static_cast<std::int32_t*>(item.target))) return false;
    }
    p = after;
  }
  // Reached only when every item took a value.
  file.consumeTo(p);
  return true;
}

}  // namespace shipmatch
