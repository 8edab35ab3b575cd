// generate_run DIR [--crlf] [--shape ordered|nearly|legs|shuffled]: writes a
// full-size run directory (mom.inp, times001.dat, ship.dat) that is the same
// byte for byte on every machine. The shape is the order of the ship records
// (ordered by default).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "RunGenerator.h"

int main(int argc, char** argv) {
  shipmatch::bench::RunShape shape;
  const char* directory = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--crlf") {
      shape.crlf = true;
    } else if (argument == "--shape" && i + 1 < argc && shipmatch::bench::seriesOrderNamed(argv[i + 1])) {
      shape.order = *shipmatch::bench::seriesOrderNamed(argv[++i]);
    } else if (directory == nullptr && !argument.starts_with("-")) {
      directory = argv[i];
    } else {
      directory = nullptr;
      break;
    }
  }
  if (directory == nullptr) {
    std::fprintf(stderr, "usage: generate_run DIR [--crlf] [--shape ordered|nearly|legs|shuffled]\n");
    return 2;
  }

  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    std::fprintf(stderr, "generate_run: cannot create %s: %s\n", directory, error.message().c_str());
    return 1;
  }
  errno = 0;
  if (!shipmatch::bench::writeRunDirectory(directory, shipmatch::bench::generateRun(shape))) {
    std::fprintf(stderr, "generate_run: cannot write the run files in %s: %s\n", directory, std::strerror(errno));
    return 1;
  }
  return 0;
}
