#include "platform/Memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// A filled table has every page in place before it is written: none of
// them faults when the table is filled.
TEST(MapFilledTable, ZeroFilledWithEveryPageInPlace) {
  const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (const std::size_t bytes : {std::size_t{1}, pageSize, std::size_t{600'000}}) {
    auto* table = static_cast<unsigned char*>(mapFilledTable(bytes));
    ASSERT_NE(table, nullptr) << bytes;
    std::vector<unsigned char> resident((bytes + pageSize - 1) / pageSize);
    ASSERT_EQ(::mincore(table, bytes, resident.data()), 0) << bytes;
    EXPECT_TRUE(std::all_of(resident.begin(), resident.end(), [](unsigned char page) { return (page & 1) != 0; }))
        << bytes;
    EXPECT_TRUE(std::all_of(table, table + bytes, [](unsigned char byte) { return byte == 0; })) << bytes;
    table[bytes - 1] = 2;
    unmapFilledTable(table, bytes);
  }
  unmapFilledTable(nullptr, 10);
}

}  // namespace
}  // namespace shipmatch::platform
