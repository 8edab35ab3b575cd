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

// Whether a request of `size` bytes fails, as when memory has run out.
bool refused(std::size_t size) {
  if (size < failingFrom()) {
    return false;
  }
  errno = ENOMEM;
  return true;
}

// The C library's own function of that name, looked up at its first use.
template <typename Function>
Function next(Function& found, const char* name) {
  if (found == nullptr) {
    found = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
  }
  return found;
}

}  // namespace

extern "C" void* malloc(std::size_t size) noexcept {
  static void* (*real)(std::size_t) = nullptr;
  return refused(size) ? nullptr : next(real, "malloc")(size);
}

extern "C" void* realloc(void* block, std::size_t size) noexcept {
  static void* (*real)(void*, std::size_t) = nullptr;
  return refused(size) ? nullptr : next(real, "realloc")(block, size);
}
