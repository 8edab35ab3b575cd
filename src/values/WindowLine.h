// The line a vector reader finds at the start of the read-ahead bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/RecordFile.h"

namespace shipmatch {

// The bytes one vector scan classifies: a record must end inside them, with
// its LF, to be read there. Ship and event records are about 40 bytes.
inline constexpr std::size_t vectorWindowSize = 64;
// A window starts before the capacity, and the farthest load is 16 bytes of
// digits from its last byte: the slack past the capacity covers both.
static_assert(vectorWindowSize + 16 <= readSlack);

struct WindowLine {
  std::size_t lineLength;    // up to its LF
  std::size_t recordLength;  // without the CR before the LF
};

// The first line of `buffered`, from the LF bits of its first
// vectorWindowSize bytes (bit i for byte i; bits past the bytes read mean
// nothing). False when no LF is among the bytes read: the record is long or
// not read whole, work for readRecord.
[[nodiscard]] inline bool findWindowLine(std::span<const char> buffered, std::uint64_t lineFeedBits, WindowLine& line) {
  const std::uint64_t filled =
      buffered.size() >= vectorWindowSize ? ~std::uint64_t{0} : (std::uint64_t{1} << buffered.size()) - 1;
  const std::uint64_t lineFeeds = lineFeedBits & filled;
  if (lineFeeds == 0) return false;
  line.lineLength = static_cast<std::size_t>(std::countr_zero(lineFeeds));
  line.recordLength = withoutCarriageReturn({buffered.data(), line.lineLength}).size();
  return true;
}

}  // namespace shipmatch
