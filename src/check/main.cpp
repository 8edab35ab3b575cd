#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "check/CheckCommand.h"

int main(int argc, char** argv) {
  const shipmatch::check::Terminal terminal{::isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR") != nullptr,
                                           ::isatty(STDERR_FILENO) == 1};
  return shipmatch::check::runCheckCommand(argc, argv, std::cout, std::cerr, terminal);
}
