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

}  // namespace

ResultComparison compareResultFile(const LinesWritten& lines, std::string_view resultBytes) {
  const std::string_view written = lines.written;
  const auto differ = std::mismatch(written.begin(), written.end(), resultBytes.begin(), resultBytes.end());
  if (differ.first == written.end() && differ.second == resultBytes.end()) return ResultComparison{true, std::nullopt};
  const auto at = static_cast<std::size_t>(differ.first - written.begin());
  // The line the byte is in: the lines before it each end with a line end.
  std::size_t lineStart = 0;
  int line = 1;
  for (std::size_t end = written.find(lineEnd); end != std::string_view::npos && end + lineEnd.size() <= at;
       end = written.find(lineEnd, lineStart)) {
    lineStart = end + lineEnd.size();
    ++line;
  }
  ResultDifference difference;
  difference.line = line;
  difference.column = static_cast<int>(at - lineStart) + 1;
  if (at < written.size()) {
    difference.field = fieldAt(at - lineStart);
    const std::size_t index = static_cast<std::size_t>(line) - 1;
    const int known = index < lines.eventLines.size() ? lines.eventLines[index] : 0;
    if (known > 0) difference.eventPlace = Place{lines.eventFile, known, {}};
  }
  return ResultComparison{false, difference};
}

}  // namespace shipmatch::check
