#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "check/CheckCommand.h"

int main(int argc, char** argv) {
  // A standard descriptor closed at start is held by a descriptor that
  // refuses writes, so no file the check opens takes its place and a report
  // sent there fails as a write to a closed output does.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDONLY) != fd) return 3;
  }
  // A reader gone is a write error the command reports, not a silent death.
  ::signal(SIGPIPE, SIG_IGN);
  const shipmatch::check::Terminal terminal{::isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR") != nullptr,
                                           ::isatty(STDERR_FILENO) == 1};
  return shipmatch::check::runCheckCommand(argc, argv, std::cout, std::cerr, terminal);
}
