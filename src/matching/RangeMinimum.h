// Smallest value of any range of a fixed array of row numbers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace shipmatch {

// Minima of blocks of 32 values, and a sparse table over those minima: a
// query scans at most two partial blocks and reads two table entries, however
// long the range. The values themselves are not copied; every query is given
// the array the structure was built over.
class RangeMinimum {
 public:
  RangeMinimum() = default;

  explicit RangeMinimum(std::span<const std::int32_t> values) {
    const std::size_t blockCount = (values.size() + blockSize - 1) / blockSize;
    if (blockCount == 0) return;
    const std::size_t levelCount = static_cast<std::size_t>(std::bit_width(blockCount));
    levelStart_.reserve(levelCount);
    std::size_t total = 0;
    for (std::size_t level = 0; level < levelCount; ++level) {
      levelStart_.push_back(total);
      total += blockCount - (std::size_t{1} << level) + 1;
    }
    table_.resize(total);

    for (std::size_t block = 0; block < blockCount; ++block) {
      const auto first = values.begin() + static_cast<std::ptrdiff_t>(block * blockSize);
      const auto last = values.begin() + static_cast<std::ptrdiff_t>(std::min(values.size(), (block + 1) * blockSize));
      table_[block] = *std::min_element(first, last);
    }
    // Level k holds, for each block, the minimum of the 2^k blocks from it.
    for (std::size_t level = 1; level < levelCount; ++level) {
      const std::size_t half = std::size_t{1} << (level - 1);
      const std::size_t below = levelStart_[level - 1];
      const std::size_t here = levelStart_[level];
      const std::size_t width = blockCount - (std::size_t{1} << level) + 1;
      for (std::size_t block = 0; block < width; ++block) {
        table_[here + block] = std::min(table_[below + block], table_[below + block + half]);
      }
    }
  }

  // Smallest of values[first, last); first < last <= values.size().
  std::int32_t minimum(std::span<const std::int32_t> values, std::size_t first, std::size_t last) const {
    const std::size_t firstBlock = first / blockSize;
    const std::size_t lastBlock = (last - 1) / blockSize;
    if (lastBlock - firstBlock < 2) return scan(values, first, last);

    const std::size_t innerFirst = firstBlock + 1;  // whole blocks [innerFirst, lastBlock)
    const std::size_t innerCount = lastBlock - innerFirst;
    const std::size_t level = static_cast<std::size_t>(std::bit_width(innerCount)) - 1;
    const std::size_t start = levelStart_[level];
    const std::int32_t inner =
        std::min(table_[start + innerFirst], table_[start + lastBlock - (std::size_t{1} << level)]);
    return std::min({inner, scan(values, first, innerFirst * blockSize), scan(values, lastBlock * blockSize, last)});
  }

 private:
  static constexpr std::size_t blockSize = 32;

  static std::int32_t scan(std::span<const std::int32_t> values, std::size_t first, std::size_t last) {
    return *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(first),
                             values.begin() + static_cast<std::ptrdiff_t>(last));
  }

  std::vector<std::int32_t> table_;        // all levels, one after the other
  std::vector<std::size_t> levelStart_;  // where each level begins in table_
};

}  // namespace shipmatch
