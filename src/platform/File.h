// Thin POSIX wrappers for the file operations of the record layer. They give
// system error codes (errno values) only; what a code means to the program is
// decided above this layer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace shipmatch::platform {

using FileHandle = int;  // a POSIX file descriptor
inline constexpr FileHandle invalidHandle = -1;

// What an open by name gave: a handle, or the errno of the failure.
struct OpenedFile {
  FileHandle handle = invalidHandle;
  bool readOnly = false;
  bool regularFile = false;
  int error = 0;
};

// What the program does with a file it connects: only a FIFO or a pipe is
// opened differently for the one and the other.
enum class OpenUse { Read, Write };

// Opens `name` for reading and writing, creating it empty if missing and
// never truncating it; one retry for reading only when write access is
// refused. A directory is refused with EISDIR. Regular files are locked with
// an open file description lock: a write lock for a read-write connection, a
// read lock for a read-only one, so that others may read but not write.
// A FIFO or pipe is opened for `use` alone, waiting for the other end: for
// reading (read-only) until its writers close it, or for writing.
[[nodiscard]] OpenedFile openShared(const std::string& name, OpenUse use = OpenUse::Read);

// The codes of an open refused for want of access (EACCES, EPERM, EROFS):
// the read-write open is then tried once more for reading only.
bool refusesAccess(int code);

// Reads up to `size` bytes at the current position. Gives the count read
// (0 at the end of the file) or -errno.
[[nodiscard]] long readBlock(FileHandle handle, char* buffer, std::size_t size);

// Writes all `size` bytes at the current position, with one write(2) unless
// the kernel takes fewer bytes. Gives 0 or errno.
[[nodiscard]] int writeBlock(FileHandle handle, const char* data, std::size_t size);

// Sets the end of the file at the current position. Gives 0 or errno.
[[nodiscard]] int setEndOfFile(FileHandle handle);

// Gives 0 or errno. Only close(2): safe inside a signal handler.
[[nodiscard]] int closeFile(FileHandle handle) noexcept;

// The current directory, when it can be had.
std::optional<std::string> currentDirectory();

// strerror(code) followed by a line end; nothing where the C library has no
// text of its own for the code.
std::optional<std::string> describeError(int code);

}  // namespace shipmatch::platform
