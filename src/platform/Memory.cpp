#include "platform/Memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace shipmatch::platform {

namespace {

constexpr std::size_t hugePageSize = std::size_t{2} << 20;

std::size_t mappedSize(std::size_t bytes) { return bytes + hugePageSize; }

}  // namespace

void* mapTable(std::size_t bytes) noexcept {
  // One huge page more than asked for, so that the table can start on a
  // huge page boundary; the mapping's start is kept just before the table.
  const std::size_t size = mappedSize(bytes);
  void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t table = (start + sizeof(void*) + hugePageSize - 1) & ~(hugePageSize - 1);
  *reinterpret_cast<void**>(table - sizeof(void*)) = mapping;
  // Advice only: without huge pages the table is filled 4 KiB at a time.
  ::madvise(reinterpret_cast<void*>(table), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(table);
}

void unmapTable(void* table, std::size_t bytes) noexcept {
  if (table == nullptr) return;
  void* mapping = *reinterpret_cast<void**>(static_cast<char*>(table) - sizeof(void*));
  ::munmap(mapping, mappedSize(bytes));
}

void* mapFilledTable(std::size_t bytes) noexcept {
  void* table = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return table == MAP_FAILED ? nullptr : table;
}

void unmapFilledTable(void* table, std::size_t bytes) noexcept {
  if (table != nullptr) ::munmap(table, bytes);
}

}  // namespace shipmatch::platform
