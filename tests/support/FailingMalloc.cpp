// Loaded with LD_PRELOAD into a program under test: every malloc or realloc
// of FAILING_MALLOC_FROM bytes or more fails as if memory had run out; smaller
// requests go on to the C library. It needs no C++ runtime, so it brings
// nothing else into the program.
#include <dlfcn.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

std::size_t failingFrom() {
  static std::size_t limit = 0;  // 0 until the environment has been read
  if (limit == 0) {
    const char* text = std::getenv("FAILING_MALLOC_FROM");
    const unsigned long long value = text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
    limit = value != 0 ? static_cast<std::size_t>(value) : SIZE_MAX;
  }
  return limit;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void* malloc(std::size_t size) noexcept {
  using Malloc = void* (*)(std::size_t);
  static Malloc real = nullptr;
  if (size >= failingFrom()) {
    errno = ENOMEM;
    return nullptr;
  }
  if (real == nullptr) {
    real = next<Malloc>("malloc");
  }
  return real(size);
}

extern "C" void* realloc(void* block, std::size_t size) noexcept {
  using Realloc = void* (*)(void*, std::size_t);
  static Realloc real = nullptr;
  if (size >= failingFrom()) {
    errno = ENOMEM;
    return nullptr;
  }
  if (real == nullptr) {
    real = next<Realloc>("realloc");
  }
  return real(block, size);
}
