// In-memory files that the program opens by name like any other, refilled
// with each fuzz input, and the reset after a fatal diagnostic.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace shipmatch::fuzz {

// A memfd, reachable by the name /proc/self/fd/N: a regular file on tmpfs
// that never touches the disk and vanishes with the process.
class MemoryFile {
 public:
  explicit MemoryFile(const char* label) : descriptor_(::memfd_create(label, MFD_CLOEXEC)) {
    if (descriptor_ < 0) __builtin_trap();
    path_ = "/proc/self/fd/" + std::to_string(descriptor_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Makes `bytes` the whole content of the file.
  void replace(const std::uint8_t* bytes, std::size_t size) const {
    if (::ftruncate(descriptor_, 0) != 0) __builtin_trap();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t written = ::pwrite(descriptor_, bytes + done, size - done, static_cast<off_t>(done));
      if (written <= 0) __builtin_trap();
      done += static_cast<std::size_t>(written);
    }
  }

  const std::string& path() const { return path_; }

 private:
  int descriptor_;
  std::string path_;
};

}  // namespace shipmatch::fuzz
