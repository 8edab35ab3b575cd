#include "check/ResultComparison.h"

#include <array>

#include "matching/Matcher.h"
#include "matching/ResultWriter.h"

namespace shipmatch::check {
namespace {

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

}  // namespace

ResultComparison compareResultFile(const EventsRead& events, const ShipSeries& series, std::string_view resultBytes) {
  static constexpr std::string_view lineEnd = "\r\n";
  const ShipIndex index = buildShipIndex(series);
  MatchCursor cursor;
  std::size_t offset = 0;
  for (int i = 0; i < events.table.count; ++i) {
    std::array<char, resultLineLength> buffer;
    const MatchRow row = matchEvent(events.table.rows[static_cast<std::size_t>(i)], series, index, cursor);
    std::string line(buildResultLine(buffer, row));
    line += lineEnd;
    const std::string_view held = resultBytes.substr(std::min(offset, resultBytes.size()), line.size());
    std::size_t column = 0;
    while (column < held.size() && held[column] == line[column]) ++column;
    if (column < line.size()) {
      ResultDifference difference;
      difference.line = i + 1;
      difference.column = static_cast<int>(column) + 1;
      difference.field = fieldAt(column);
      const auto known = static_cast<std::size_t>(i) < events.eventLines.size() ? events.eventLines[i] : 0;
      if (known > 0) difference.eventPlace = Place{events.eventFile, known, {}};
      return ResultComparison{false, difference};
    }
    offset += line.size();
  }
  if (offset == resultBytes.size()) return ResultComparison{true, std::nullopt};
  ResultDifference difference;
  difference.line = events.table.count + 1;
  difference.column = 1;
  return ResultComparison{false, difference};
}

}  // namespace shipmatch::check
