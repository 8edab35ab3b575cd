// Whole records of plain numbers read with 512-bit instructions: every value
// of the record placed, checked and converted together.
#pragma once

#include <span>

#include "values/FreeFormItem.h"
#include "values/ReadPlans.h"

namespace shipmatch {

class RecordFile;

// Whether this processor has every instruction readAvx512Record uses.
bool avx512RecordAvailable();

// Reads the next record as readVectorRecord does in the vector mode, for
// at most avx512ItemLimit items; call it only where avx512RecordAvailable()
// (readVectorRecord sees to it).
// False, with the file untouched, for any record the general read must judge.
// `plans` keeps the reading of the shapes met last (null: none kept).
[[nodiscard]] bool readAvx512Record(RecordFile& file, std::span<const FreeFormItem> items, ReadPlans* plans);

// The most items one read takes here: one 512-bit register of doubles.
inline constexpr std::size_t avx512ItemLimit = 8;

}  // namespace shipmatch
