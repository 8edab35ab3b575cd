// Memory for the few large tables of a run.
#pragma once

#include <cstddef>

namespace shipmatch::platform {

// Zero-filled memory of `bytes` for a large table that lives for the whole
// run and is filled once: mapped on its own, in transparent huge pages where
// the system offers them, so that filling it takes a few page faults instead
// of one every 4 KiB. Nothing (null) when it cannot be had.
void* mapTable(std::size_t bytes) noexcept;

// Gives back what mapTable gave, with the same size.
void unmapTable(void* table, std::size_t bytes) noexcept;

// Zero-filled memory of `bytes` for a table of a few hundred KiB that is
// filled throughout: mapped with every page in place, since a page fault
// for each page costs more than putting them all in at once. Nothing (null)
// when it cannot be had. Given back with unmapFilledTable, same size.
[[nodiscard]] void* mapFilledTable(std::size_t bytes) noexcept;
void unmapFilledTable(void* table, std::size_t bytes) noexcept;

}  // namespace shipmatch::platform
