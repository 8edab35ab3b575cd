// io_floor: the system calls no run of shipmatch can skip, and nothing else.
// In a generated run directory (see generate_run) it opens the four files
// the way shipmatch does (read-write, created if missing, an open file
// description write lock), reads the three inputs in blocks of the same
// size, looking at every byte once to count the line ends, writes one
// 47-byte line per event line (at most 9000) with one write(2) each, cuts
// the result file after the first line, and closes each file. It parses
// nothing: its wall time is the floor a whole run is measured against.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "RunGenerator.h"

namespace {

constexpr std::size_t blockSize = 65536;  // the record layer's read size
constexpr long eventLimit = 9000;
constexpr char resultName[] = "shipcr001.dat";
// A result line as shipmatch writes it: 45 characters and CR LF.
constexpr char resultLine[] = "1 04 06 56 -99.9999 -99.9999 -99.9999  0.0417\r\n";
static_assert(sizeof resultLine - 1 == 47);

char block[blockSize];

[[noreturn]] void fail(const char* what, const char* name) {
  std::fprintf(stderr, "io_floor: %s %s: %s\n", what, name, std::strerror(errno));
  _exit(1);
}

int openLocked(const char* name) {
  const int handle = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (handle < 0) fail("cannot open", name);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(handle, F_OFD_SETLK, &lock) != 0) fail("cannot lock", name);
  return handle;
}

// Reads the whole file and gives the count of its LF bytes.
long countLineEnds(int handle, const char* name) {
  long lineEnds = 0;
  for (;;) {
    const ssize_t got = ::read(handle, block, blockSize);
    if (got < 0) fail("cannot read", name);
    if (got == 0) return lineEnds;
    for (ssize_t i = 0; i < got; ++i) lineEnds += block[i] == '\n';
  }
}

void closeFile(int handle, const char* name) {
  if (::close(handle) != 0) fail("cannot close", name);
}

}  // namespace

int main() {
  using namespace shipmatch::bench;
  const int config = openLocked(runConfigName);
  countLineEnds(config, runConfigName);
  closeFile(config, runConfigName);

  const int events = openLocked(eventTimesName);
  const int ships = openLocked(shipDataName);
  long eventCount = countLineEnds(events, eventTimesName);
  closeFile(events, eventTimesName);
  countLineEnds(ships, shipDataName);
  closeFile(ships, shipDataName);
  if (eventCount > eventLimit) eventCount = eventLimit;

  const int result = openLocked(resultName);
  for (long event = 0; event < eventCount; ++event) {
    if (::write(result, resultLine, sizeof resultLine - 1) != sizeof resultLine - 1) fail("cannot write", resultName);
    if (event == 0 && ::ftruncate(result, ::lseek(result, 0, SEEK_CUR)) != 0) fail("cannot cut", resultName);
  }
  closeFile(result, resultName);
  return 0;
}
