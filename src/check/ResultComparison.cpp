#include "check/ResultComparison.h"

#include <algorithm>
#include <array>

#include "matching/ResultWriter.h"
#include "records/RecordFile.h"

namespace shipmatch::check {
namespace {

constexpr std::string_view lineEnd = outputRecordEnd;

// The fields of a result line in the order the writer places them.
constexpr std::array<std::string_view, 8> fieldNames{"tag",          "hour",          "minute",
                                                     "second",       "scaled value",  "secondary value",
                                                     "primary value", "primary offset"};

// The field holding 0-based `column` of a result line: the one it falls in,
// else the one after the blank it falls on.
std::string fieldAt(std::size_t column) {
  if (column >= resultLineLength) return "line end";
  const auto fields = resultLineLayout.fields;
  for (std::size_t i = 0; i < fields.size() && i < fieldNames.size(); ++i) {
    if (column < fields[i].start + fields[i].width) return std::string(fieldNames[i]);
  }
  return "line end";
}

// The length of the common start of `held` and `record` followed by CR LF.
std::size_t sameBytes(std::string_view held, std::string_view record) {
  std::size_t column = 0;
  while (column < held.size() && column < record.size() && held[column] == record[column]) ++column;
  if (column < record.size()) return column;
  while (column < held.size() && column - record.size() < lineEnd.size() &&
         held[column] == lineEnd[column - record.size()]) {
    ++column;
  }
  return column;
}

}  // namespace

ResultComparison compareResultFile(const LinesWritten& lines, std::string_view resultBytes) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < lines.records.size(); ++i) {
    const std::string_view record = lines.records[i];
    const std::string_view held = resultBytes.substr(std::min(offset, resultBytes.size()));
    const std::size_t column = sameBytes(held, record);
    if (column < record.size() + lineEnd.size()) {
      ResultDifference difference;
      difference.line = static_cast<int>(i) + 1;
      difference.column = static_cast<int>(column) + 1;
      difference.field = fieldAt(column);
      const int known = i < lines.eventLines.size() ? lines.eventLines[i] : 0;
      if (known > 0) difference.eventPlace = Place{lines.eventFile, known, {}};
      return ResultComparison{false, difference};
    }
    offset += record.size() + lineEnd.size();
  }
  if (offset == resultBytes.size()) return ResultComparison{true, std::nullopt};
  ResultDifference difference;
  difference.line = static_cast<int>(lines.records.size()) + 1;
  difference.column = 1;
  return ResultComparison{false, difference};
}

}  // namespace shipmatch::check
