// Thin POSIX wrappers for the file operations of the record layer.
#pragma once

#include <cstddef>
#include <string>

namespace shipmatch::platform {

using FileHandle = int;  // a POSIX file descriptor
inline constexpr FileHandle invalidHandle = -1;

// What an open by name gave. On failure `message` is the run-time message
// number for the reason (29, 9, 42, 43 or 30) and `osError` holds errno
// only where that message is 30 for a reason the message table does not name
// (a sharing conflict among them); it is 0 otherwise.
struct OpenOutcome {
  FileHandle handle = invalidHandle;
  bool readOnly = false;
  bool regularFile = false;
  int message = 0;
  int osError = 0;
};

// Opens `name` for reading and writing, creating it empty if missing and
// never truncating it; one retry for reading only when write access is
// refused. Directories (9) and names holding an asterisk (43) are refused.
// Regular files are locked with an open file description lock: a write lock
// for a read-write connection, a read lock for a read-only one.
OpenOutcome openShared(const std::string& name);

// Reads up to `size` bytes at the current position. Gives the count read
// (0 at the end of the file) or -errno.
long readBlock(FileHandle handle, char* buffer, std::size_t size);

// Writes all `size` bytes at the current position, with one write(2) unless
// the kernel takes fewer bytes. Gives 0 or errno.
int writeBlock(FileHandle handle, const char* data, std::size_t size);

// Sets the end of the file at the current position. Gives 0 or errno.
int setEndOfFile(FileHandle handle);

// Gives 0 or errno. Only close(2): safe inside a signal handler.
int closeFile(FileHandle handle) noexcept;

// The lexical absolute form of `name` against the current directory, or
// `name` itself when that form needs 256 characters or more or the current
// directory cannot be had.
std::string absoluteName(const std::string& name);

// strerror(code) followed by a line end, or "FormatMessage failed for sysmem
// message number <code>" without one where the C library has no text.
std::string describeError(int code);

}  // namespace shipmatch::platform
