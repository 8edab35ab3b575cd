#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace shipmatch::platform {

namespace {

int openRetrying(const char* name, int flags) {
  int handle;
  do {
    handle = ::open(name, flags, 0666);
  } while (handle < 0 && errno == EINTR);
  return handle;
}

// Others may read the file while it is connected, but not write it. The lock
// is advisory: it holds back only programs that take such locks too. A file
// system without these locks connects the file unlocked.
int lockForSharing(FileHandle handle, bool readOnly) {
  struct flock lock {};
  lock.l_type = readOnly ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  if (::fcntl(handle, F_OFD_SETLK, &lock) == 0) {
    return 0;
  }
  const int code = errno;
  if (code == ENOLCK || code == EINVAL || code == EOPNOTSUPP) {
    return 0;
  }
  return code;
}

// fstat of a handle just opened; on failure the handle is closed again and
// the errno given.
int statOrClose(FileHandle handle, struct stat& info) {
  if (::fstat(handle, &info) == 0) return 0;
  const int code = errno;
  static_cast<void>(closeFile(handle));
  return code;
}

// A FIFO (or a pipe reached by name, such as /dev/stdin) opened for reading
// and writing makes the program a writer of its own pipe, whose end then never
// comes; so it is opened for the one use alone. The open waits for the other
// end.
[[nodiscard]] int openPipe(const std::string& name, OpenUse use, OpenedFile& opened) {
  const FileHandle handle = openRetrying(name.c_str(), (use == OpenUse::Read ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
  if (handle < 0) return errno;
  opened = OpenedFile{handle, use == OpenUse::Read, false};
  return 0;
}

bool namesPipe(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

bool refusesAccess(int code) { return code == EACCES || code == EPERM || code == EROFS; }

int openShared(const std::string& name, OpenUse use, OpenedFile& opened) {
  opened = OpenedFile{};
  if (namesPipe(name)) return openPipe(name, use, opened);
  const int commonFlags = O_CREAT | O_CLOEXEC;
  bool readOnly = false;
  FileHandle handle = openRetrying(name.c_str(), O_RDWR | commonFlags);
  if (handle < 0 && refusesAccess(errno)) {
    handle = openRetrying(name.c_str(), O_RDONLY | commonFlags);
    readOnly = handle >= 0;
  }
  if (handle < 0) return errno;

  struct stat info {};
  if (const int code = statOrClose(handle, info)) return code;
  if (S_ISDIR(info.st_mode)) {
    static_cast<void>(closeFile(handle));
    return EISDIR;
  }
  const bool regularFile = S_ISREG(info.st_mode);
  if (regularFile) {
    if (const int code = lockForSharing(handle, readOnly); code != 0) {
      static_cast<void>(closeFile(handle));
      return code;
    }
  }
  opened = OpenedFile{handle, readOnly, regularFile};
  return 0;
}

int readBlock(FileHandle handle, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t read = ::read(handle, buffer, size);
    if (read >= 0) {
      got = static_cast<std::size_t>(read);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int peekBlock(FileHandle handle, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0) return errno;
  while (got < size) {
    const ssize_t read = ::pread(handle, buffer + got, size - got, position + static_cast<off_t>(got));
    if (read < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (read == 0) break;  // the end of the file
    got += static_cast<std::size_t>(read);
  }
  return 0;
}

int writeBlock(FileHandle handle, const char* data, std::size_t size, std::size_t& written) {
  written = 0;
  while (written < size) {
    const ssize_t put = ::write(handle, data + written, size - written);
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    if (put == 0) {
      return EIO;  // the kernel took nothing and gave no reason
    }
    written += static_cast<std::size_t>(put);
  }
  return 0;
}

int writeBlock(FileHandle handle, const char* data, std::size_t size) {
  std::size_t written = 0;
  return writeBlock(handle, data, size, written);
}

int takeBack(FileHandle handle, std::size_t written, std::string_view former) {
  const off_t end = ::lseek(handle, 0, SEEK_CUR);
  if (end < 0) return errno;
  const off_t start = end - static_cast<off_t>(written);
  // Only what the write covered is put back; the rest was never touched.
  const std::size_t putBack = std::min(written, former.size());
  for (std::size_t done = 0; done < putBack;) {
    const ssize_t put = ::pwrite(handle, former.data() + done, putBack - done, start + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;
    done += static_cast<std::size_t>(put);
  }
  if (::lseek(handle, start, SEEK_SET) < 0) return errno;
  if (written > former.size()) {
    // The write ran past the former end of the file.
    while (::ftruncate(handle, start + static_cast<off_t>(former.size())) != 0) {
      if (errno != EINTR) return errno;
    }
  }
  return 0;
}

int setEndOfFile(FileHandle handle) {
  const off_t position = ::lseek(handle, 0, SEEK_CUR);
  if (position < 0) {
    return errno;
  }
  while (::ftruncate(handle, position) != 0) {
    if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int closeFile(FileHandle handle) noexcept {
  // On Linux the descriptor is gone even when close reports EINTR; trying
  // again could close a descriptor opened meanwhile.
  if (::close(handle) != 0 && errno != EINTR) {
    return errno;
  }
  return 0;
}

std::optional<std::string> currentDirectory() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) {
    return std::nullopt;
  }
  return current.string();
}

std::optional<std::string> describeError(int code) {
  const char* text = std::strerror(code);
  // glibc's text for a code it does not know.
  constexpr std::string_view unknownPrefix = "Unknown error";
  if (text == nullptr || std::string_view(text).starts_with(unknownPrefix)) {
    return std::nullopt;
  }
  std::string description(text);
  description += '\n';
  return description;
}

}  // namespace shipmatch::platform
