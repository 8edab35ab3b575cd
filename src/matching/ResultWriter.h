// The match result file: one fixed-column line per event.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "diagnostics/Failure.h"
#include "fields/FieldFormat.h"

namespace shipmatch {

class RecordFile;
struct MatchRow;

// One line of the match result file: tag, hour, minute, second, then three
// values and the primary offset, 45 columns in all.
extern const FieldFormat resultLineFormat;
// The same format worked out at compile time, for the line built 9000 times a run.
extern const LineLayout resultLineLayout;
inline constexpr std::size_t resultLineLength = 45;

// The 45 characters of `row`'s line, in `line`.
std::string_view buildResultLine(std::array<char, resultLineLength>& line, const MatchRow& row);

// Writes `row` as one record; gives the failure of the write.
[[nodiscard]] std::optional<Failure> writeMatchRow(RecordFile& file, const MatchRow& row);

}  // namespace shipmatch
