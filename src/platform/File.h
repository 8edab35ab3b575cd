// Thin POSIX wrappers for the file operations of the record layer. Every
// operation that can fail gives the errno of its failure, 0 when it
// succeeded; what it gives besides comes back through its last parameters.
// What a code means to the program is decided above this layer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace shipmatch::platform {

using FileHandle = int;  // a POSIX file descriptor
inline constexpr FileHandle invalidHandle = -1;

// A file an open by name connected.
struct OpenedFile {
  FileHandle handle = invalidHandle;
  bool readOnly = false;
  bool regularFile = false;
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
[[nodiscard]] int openShared(const std::string& name, OpenUse use, OpenedFile& opened);

// The codes of an open refused for want of access (EACCES, EPERM, EROFS):
// the read-write open is then tried once more for reading only.
bool refusesAccess(int code);

// Reads up to `size` bytes at the current position; `got` is the count read,
// 0 at the end of the file.
[[nodiscard]] int readBlock(FileHandle handle, char* buffer, std::size_t size, std::size_t& got);

// Reads up to `size` bytes at the current position without moving it;
// `got` is fewer than `size` only where the file ends.
[[nodiscard]] int peekBlock(FileHandle handle, char* buffer, std::size_t size, std::size_t& got);

// Writes all `size` bytes at the current position, with one write(2) unless
// the kernel takes fewer bytes. `written` is how many bytes went out, which
// on a failure may be some but not all.
[[nodiscard]] int writeBlock(FileHandle handle, const char* data, std::size_t size, std::size_t& written);
[[nodiscard]] int writeBlock(FileHandle handle, const char* data, std::size_t size);

// Takes back a write of `written` bytes that ended at the current position:
// the position goes back to where the write began, `former` (the bytes that
// stood there before, fewer where the file ended) is written back over it,
// and a file the write made longer ends where it ended before. With `former`
// empty the file ends where the write began.
[[nodiscard]] int takeBack(FileHandle handle, std::size_t written, std::string_view former = {});

// Sets the end of the file at the current position.
[[nodiscard]] int setEndOfFile(FileHandle handle);

// Only close(2): safe inside a signal handler.
[[nodiscard]] int closeFile(FileHandle handle) noexcept;

// The current directory, when it can be had.
std::optional<std::string> currentDirectory();

// strerror(code) followed by a line end; nothing where the C library has no
// text of its own for the code.
std::optional<std::string> describeError(int code);

}  // namespace shipmatch::platform
