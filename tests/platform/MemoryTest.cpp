#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace shipmatch::platform {
namespace {

// A table starts on a huge page boundary, zero-filled and writable to its
// last byte, and goes again with its owner.
TEST(MapTable, ZeroFilledAlignedAndWritableThroughout) {
  for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, std::size_t{8'000'000}}) {
    auto* table = static_cast<unsigned char*>(mapTable(bytes));
    ASSERT_NE(table, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table) % (std::size_t{2} << 20), 0u) << bytes;
    EXPECT_TRUE(std::all_of(table, table + bytes, [](unsigned char byte) { return byte == 0; })) << bytes;
    table[0] = 1;
    table[bytes - 1] = 2;
    EXPECT_EQ(table[bytes - 1], 2);
    unmapTable(table, bytes);
  }
  unmapTable(nullptr, 10);  // nothing to give back
}

}  // namespace
}  // namespace shipmatch::platform
