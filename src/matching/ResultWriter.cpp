/*
 * Builds and writes one fixed-column result line per matched event. The format items are checked
 * at compile time against the 45-column line length and placed into eight fields. buildResultLine
 * fills a caller's buffer from a MatchRow's values in field order, and writeMatchRow writes that
 * line as one record and returns the write's failure.
 */
#include "matching/ResultWriter.h"

#include "matching/MatchRow.h"
#include "records/RecordFile.h"

namespace shipmatch {

namespace {

constexpr FormatItem clockItems[] = {positionSkip(1), integerField(2, 2)};
constexpr FormatItem measuredValueItems[] = {positionSkip(1), fixedField(8, 4)};
// Traced by the asserts below: tag at column 0, three two-column clock fields at 2, 5 and 8, three
// 8.4 values at 11, 20 and 29, and the 7.4 offset at 38, ending at 45.
constexpr FormatItem resultLineItems[] = {
    integerField(1, 1), group(3, clockItems), group(3, measuredValueItems), positionSkip(1), fixedField(7, 4),
};

static_assert(formatReach(resultLineItems) == resultLineLength);
constexpr auto resultLineFields = placeFields<dataFieldCount(resultLineItems)>(resultLineItems);
static_assert(resultLineFields.size() == 8);
static_assert(resultLineFields[0].start == 0 && resultLineFields[3].start == 8 && resultLineFields[4].start == 11);
static_assert(resultLineFields[7].start == 38 && resultLineFields[7].width == 7);

}  // namespace

constinit const FieldFormat resultLineFormat{resultLineItems};
constinit const LineLayout resultLineLayout{resultLineFields, formatReach(resultLineItems)};

std::string_view buildResultLine(std::array<char, resultLineLength>& line, const MatchRow& row) {
  // The measured values go out in the order scaled, secondary, primary,
  // which is not their column order in the ship data file.
  const FieldValue values[] = {
      row.tag,         row.hour,           row.minute,       row.second,
      row.scaledValue, row.secondaryValue, row.primaryValue, row.primaryOffset,
  };
  // The returned view covers only the extent buildLine reports.
  const std::size_t extent = buildLine(line, resultLineLayout, values);
  return {line.data(), extent};
}

std::optional<Failure> writeMatchRow(RecordFile& file, const MatchRow& row) {
  std::array<char, resultLineLength> line;
  return file.writeRecord(buildResultLine(line, row));
}

}  // namespace shipmatch
