#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "check/CheckCommand.h"

namespace {

// The check builds its report once and keeps it to the end, a few MiB for a
// full-size run. Taking that memory 4 KiB at a time costs a page fault for
// each page, which on some machines outweighs the whole check; the heap is
// grown at once instead, in huge pages where the system offers them, and
// kept (advice only: without them, nothing changes but the cost).
void heapInLargePages() {
  constexpr std::size_t heap = std::size_t{24} << 20;
  constexpr std::size_t hugePage = std::size_t{2} << 20;
  // The block from the heap (up to the most malloc allows), and the heap
  // kept when it is freed.
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(heap + hugePage));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * heap));
  void* block = std::malloc(heap);
  if (block == nullptr) return;
  const auto start = (reinterpret_cast<std::uintptr_t>(block) + hugePage - 1) & ~(hugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + heap) & ~(hugePage - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  std::free(block);
  // Blocks of several MiB (the read-ahead of a very long line) are mapped
  // on their own again, and given back when freed.
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * hugePage));
}

}  // namespace

int main(int argc, char** argv) {
  // A standard descriptor closed at start is held by a descriptor that
  // refuses writes, so no file the check opens takes its place and a report
  // sent there fails as a write to a closed output does.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDONLY) != fd) return 3;
  }
  // A reader gone is a write error the command reports, not a silent death.
  ::signal(SIGPIPE, SIG_IGN);
  heapInLargePages();
  const shipmatch::check::Terminal terminal{::isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR") != nullptr,
                                           ::isatty(STDERR_FILENO) == 1};
  return shipmatch::check::runCheckCommand(argc, argv, std::cout, std::cerr, terminal);
}
